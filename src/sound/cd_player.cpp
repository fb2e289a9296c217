// The CD player: tracks from files, the CD volume as the track's gain, the blocking fade-out.
#include <algorithm>
#include <cstdio>

#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "resources/resource_lookup.h"
#include "script/script_error.h"
#include "sound/media_files.h"
#include "sound/media_players.h"
#include "sound/media_state.h"
#include "sound/movie_decoder.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace kv {

namespace {

constexpr int kMaxTrack = 99;
constexpr const char* kTrackExtensions[] = {"ogg", "mp3", "flac", "wav"};

// For example, track 3 with "ogg" gives "cd\track03.ogg".
std::string TrackName(int track, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "cd\\track%02d.%s", track, extension);
  return name;
}

// A loose track file of any of the extensions comes before one in the archives.
std::shared_ptr<const MediaBytes> FindTrack(Engine& e, int track) {
  // The first pass takes only loose files, so that a loose file of any extension beats an archived
  // one. Within each pass the first extension found wins.
  for (const char* ext : kTrackExtensions) {
    const std::string name = TrackName(track, ext);
    if (e.files.Exists(name)) return FindMediaFile(e, name);
  }
  for (const char* ext : kTrackExtensions) {
    if (auto bytes = FindMediaFile(e, TrackName(track, ext))) return bytes;
  }
  return nullptr;
}

bool TrackExists(Engine& e, int track) {
  for (const char* ext : kTrackExtensions) {
    const std::string name = TrackName(track, ext);
    if (e.files.Exists(name) || ArchiveLookup(e, name).has_value()) return true;
  }
  return false;
}

void ObserveCd(Engine& e, int track, const char* action) {
  e.platform.Observe({"cd", {{"track", int64_t{track}}, {"action", std::string(action)}}});
}

float CdGain(const MediaState& m) { return static_cast<float>(m.cd_volume) / static_cast<float>(kCdVolumeMax); }

// Counts the disc's tracks once: the highest track number that has a file.
int32_t TrackCount(Engine& e) {
  MediaState& m = *e.media;
  // The scan runs once and counts down from 99, stopping at the first track with a file. Gaps
  // below it are never checked: files for tracks 2 and 5 only give a count of 5.
  if (!m.cd_scanned) {
    m.cd_scanned = true;
    m.cd_track_count = 0;
    for (int n = kMaxTrack; n >= 1; --n) {
      if (TrackExists(e, n)) {
        m.cd_track_count = n;
        break;
      }
    }
  }
  return m.cd_track_count;
}

void PlayCdTrack(Engine& e, int32_t track) {
  MediaState& m = *e.media;
  // With the CD off nothing plays, but CdTrack has already recorded the track, so CdMenuOn can
  // resume it.
  if (!e.host.cd_on) return;
  StopCd(e);
  const int32_t count = TrackCount(e);
  if (count <= 1) return;  // a data disc
  // A track above the count plays the last track: 12 with a count of 9 plays 9.
  track = std::min(track, count);
  if (track < 1) {
    ScriptError(e, msg::kTitleCdPlayError, FormatMessage(msg::kMsgCdTrackOutOfRange, {std::to_string(track)}));
  }
  auto bytes = FindTrack(e, track);
  std::string why;
  std::unique_ptr<AudioStream> stream = bytes ? m.module.OpenMovieAudio(bytes, m.cd_loops, &why) : nullptr;
  if (stream == nullptr) {
    const std::string reason = !bytes ? " has no file" : why.empty() ? " cannot be decoded" : ": " + why;
    e.platform.Warning("CD track " + std::to_string(track) + reason);
    ObserveCd(e, track, "error");
    return;
  }
  // Setting cd_playing here is what lets StopCd act later.
  EnsureSoundDevice(e);
  e.sound->mixer.SetPlayer(PlayerSlot::kCd, std::move(stream), CdGain(m));
  m.cd_playing = true;
  ObserveCd(e, track, "play");
}

// Lowers the CD volume to nothing in 99 steps over `ms`, stops the track, and after a second
// puts the volume back for the next track. The engine waits all that time.
void FadeOutCd(Engine& e, uint32_t ms) {
  const int32_t before = GetCdVolume(e);
  // The volume goes from 99% down to 1% of `before`, one step per ms/100. The time SetCdVolume
  // took is subtracted, but each sleep lasts at least 1 ms.
  for (int k = 99; k >= 1; --k) {
    const uint32_t start = e.platform.NowMs();
    SetCdVolume(e, static_cast<int32_t>(int64_t{before} * k / 100));
    const uint32_t taken = e.platform.NowMs() - start;
    const uint32_t step = ms / 100;
    EngineSleep(e, step > taken ? std::max<uint32_t>(step - taken, 1) : 1);
  }
  StopCd(e);
  EngineSleep(e, 1000);
  // The volume is put back after a one-second wait, so the next track starts at the original
  // volume.
  SetCdVolume(e, before);
}

}  // namespace

void StopCd(Engine& e) {
  MediaState& m = *e.media;
  // StopCd does nothing when the CD is off or idle, so "stop" is reported once per played track.
  if (!e.host.cd_on || !m.cd_playing) return;
  m.cd_playing = false;
  e.sound->mixer.StopPlayer(PlayerSlot::kCd);
  ObserveCd(e, m.current_track, "stop");
}

bool IsCdPlaying(Engine& e) {
  // The mixer check catches a track that ended by itself while cd_playing stayed true.
  return e.host.cd_on && e.media->cd_playing && e.sound->mixer.IsPlayerActive(PlayerSlot::kCd);
}

void StopCdTrack(Engine& e) {
  MediaState& m = *e.media;
  if (m.current_track != -1) {
    if (m.cd_fadeout_ms > 0 && !m.cd_fade_off) {
      FadeOutCd(e, m.cd_fadeout_ms);
    } else {
      StopCd(e);
    }
  }
  // -1 marks that no track is current.
  m.current_track = -1;
}

void CdTrack(Engine& e, int32_t track, bool loop) {
  MediaState& m = *e.media;
  if (track == 0) {
    StopCdTrack(e);
    return;
  }
  // The same track is restarted only when it has ended.
  if (track == m.current_track && IsCdPlaying(e)) return;
  StopCdTrack(e);
  // The track and loop flag are recorded even if the CD is off, so that CdMenuOn can play them
  // later.
  m.current_track = track;
  m.cd_loops = loop;
  PlayCdTrack(e, track);
}

void SetCdVolume(Engine& e, int32_t volume) {
  MediaState& m = *e.media;
  m.cd_volume = std::clamp(volume, 0, kCdVolumeMax);
  e.sound->mixer.SetPlayerGain(PlayerSlot::kCd, CdGain(m));
}

int32_t GetCdVolume(const Engine& e) { return e.media->cd_volume; }

void CdMenuOn(Engine& e) {
  if (e.host.cd_on) return;
  e.host.cd_on = true;
  // Only a positive current track is resumed; -1 means none.
  if (e.media->current_track > 0) PlayCdTrack(e, e.media->current_track);
}

void CdMenuOff(Engine& e) {
  // StopCd must run before cd_on is cleared, since it does nothing while the CD is off.
  StopCd(e);
  e.host.cd_on = false;
}

}  // namespace kv
