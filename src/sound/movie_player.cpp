// Movies over the game area: decoding on the engine's clock, presentation, the modal wait.
#include "sound/movie_player.h"

#include <algorithm>
#include <cstring>

#include "graphics/compositor.h"
#include "host/engine.h"
#include "input/modal_loop.h"
#include "sound/media_files.h"
#include "sound/media_players.h"
#include "sound/media_state.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace kv {

namespace {

constexpr uint32_t kMoviePollMs = 2;
// Headless --auto: a reader who has seen a clickable movie clicks it away after this long.
constexpr uint32_t kAutoSkipAfterMs = 1000;
// A rectangle side beyond any screen; larger sizes would only make scaling slow and memory-hungry.
constexpr int32_t kMaxMovieSide = 4096;

void ObserveMovie(Engine& e, const std::string& file, const char* action) {
  e.platform.Observe({"movie", {{"file", file}, {"action", std::string(action)}}});
}

struct ScreenRect {
  int left, top, right, bottom;  // inclusive
};

// The movie's rectangle clipped to the display; false when none of it is on the screen.
bool MovieArea(const Engine& e, ScreenRect& r) {
  const MediaState& m = *e.media;
  const DibBitmap& d = e.scene.display_buffer.bitmap;
  const int64_t right = int64_t{m.movie_x} + m.movie_width - 1;
  const int64_t bottom = int64_t{m.movie_y} + m.movie_height - 1;
  r.left = std::max(m.movie_x, 0);
  r.top = std::max(m.movie_y, 0);
  r.right = static_cast<int>(std::min<int64_t>(right, d.width - 1));
  r.bottom = static_cast<int>(std::min<int64_t>(bottom, d.height - 1));
  return r.left <= r.right && r.top <= r.bottom;
}

// Lays the current picture (black before the first) over `movie_frame` within the rectangle.
void DrawMovieInto(Engine& e, const ScreenRect& r) {
  MediaState& m = *e.media;
  const DibBitmap& d = e.scene.display_buffer.bitmap;
  const size_t stride = static_cast<size_t>(d.stride);
  const size_t bytes = static_cast<size_t>(r.right - r.left + 1) * 3;
  for (int y = r.top; y <= r.bottom; ++y) {
    uint8_t* dst =
        m.movie_frame.data() + static_cast<size_t>(d.height - 1 - y) * stride + static_cast<size_t>(r.left) * 3;
    if (!m.movie_has_picture) {
      std::memset(dst, 0, bytes);
      continue;
    }
    const size_t sy = static_cast<size_t>(y - m.movie_y);
    const size_t sx = static_cast<size_t>(r.left - m.movie_x);
    std::memcpy(dst, m.movie_picture.data() + (sy * static_cast<size_t>(m.movie_width) + sx) * 3, bytes);
  }
}

// Copies parts of the display buffer into `movie_frame`, puts the movie over it and presents.
void PresentComposite(Engine& e, std::span<const FrameRect> changed, bool movie_changed) {
  MediaState& m = *e.media;
  const DibBitmap& d = e.scene.display_buffer.bitmap;
  std::vector<FrameRect> shown(changed.begin(), changed.end());
  if (m.movie_frame.size() != d.bits.size()) {
    m.movie_frame = d.bits;  // the first frame, or the screen changed size
    shown.clear();           // all of it
  } else {
    if (changed.empty()) {
      m.movie_frame = d.bits;
    } else {
      for (const FrameRect& c : changed) {
        const int left = std::max(c.left, 0), right = std::min(c.right, d.width - 1);
        if (left > right) continue;
        for (int y = std::max(c.top, 0); y <= std::min(c.bottom, d.height - 1); ++y) {
          const size_t at = static_cast<size_t>(d.height - 1 - y) * static_cast<size_t>(d.stride) + left * 3u;
          std::memcpy(m.movie_frame.data() + at, d.bits.data() + at, static_cast<size_t>(right - left + 1) * 3);
        }
      }
    }
  }
  ScreenRect r;
  if (MovieArea(e, r)) {
    DrawMovieInto(e, r);
    if (movie_changed && !shown.empty()) shown.push_back({r.left, r.top, r.right, r.bottom});
  }
  FrameView frame;
  frame.pixels = m.movie_frame.data();
  frame.width = d.width;
  frame.height = d.height;
  frame.stride = d.stride;
  frame.changed = shown;
  e.platform.Present(frame);
}

// Moves the movie to the engine clock's time and presents a new picture.
void AdvanceMovie(Engine& e) {
  MediaState& m = *e.media;
  if (!m.movie) return;
  const uint32_t t = e.platform.NowMs() - m.movie_start_ms;
  if (!m.movie->AdvanceTo(t)) return;
  m.movie_has_picture = m.movie->Scaled(m.movie_width, m.movie_height, m.movie_picture);
  ScreenRect r;
  if (!MovieArea(e, r)) return;
  const FrameRect part{r.left, r.top, r.right, r.bottom};
  PresentComposite(e, std::span<const FrameRect>(&part, 1), true);
}

bool MovieAtEnd(const Engine& e) {
  const MediaState& m = *e.media;
  return m.movie->Finished() && static_cast<int64_t>(e.platform.NowMs() - m.movie_start_ms) >= m.movie->length_ms();
}

void RewindMovie(Engine& e) {
  MediaState& m = *e.media;
  m.movie->Rewind();
  m.movie_start_ms = e.platform.NowMs();
  AdvanceMovie(e);
}

}  // namespace

bool MovieShowing(const Engine& e) { return e.media->movie != nullptr; }

MovieStart StartMovie(Engine& e, const MovieRequest& request) {
  StopMovie(e);
  auto bytes = OpenMediaFile(e, request.file);
  if (bytes == nullptr) return MovieStart::kMissing;
  std::string error;
  auto video = e.media->module.OpenMovie(bytes, &error);
  if (video == nullptr) {
    e.platform.Warning("movie " + request.file + ": " + error);
    return MovieStart::kCannotPlay;
  }
  MediaState& m = *e.media;
  m.movie = std::move(video);
  m.movie_file = request.file;
  m.movie_loops = request.loop;
  m.movie_async = request.async;
  m.movie_clickable = request.clickable;
  m.movie_ended = false;
  m.movie_has_picture = false;
  m.movie_frame.clear();
  if (request.whole_screen) {
    m.movie_x = m.movie_y = 0;
    m.movie_width = e.scene.display_buffer.Width();
    m.movie_height = e.scene.display_buffer.Height();
  } else {
    m.movie_x = request.x;
    m.movie_y = request.y;
    m.movie_width = std::clamp(request.width, 0, kMaxMovieSide);
    m.movie_height = std::clamp(request.height, 0, kMaxMovieSide);
  }
  if (m.movie->has_audio()) {
    EnsureSoundDevice(e);
    e.sound->mixer.SetPlayer(PlayerSlot::kMovie, e.media->module.OpenMovieAudio(bytes, request.loop),
                             MovieSoundGain(e));
  }
  m.movie_start_ms = e.platform.NowMs();
  ObserveMovie(e, m.movie_file, "play");
  PresentComposite(e, {}, true);
  AdvanceMovie(e);
  return MovieStart::kPlaying;
}

void StopMovie(Engine& e, const char* action) {
  MediaState& m = *e.media;
  if (!m.movie) return;
  e.sound->mixer.StopPlayer(PlayerSlot::kMovie);
  m.movie.reset();
  m.movie_async = m.movie_loops = m.movie_ended = false;
  m.movie_picture.clear();
  m.movie_frame.clear();
  ObserveMovie(e, m.movie_file, action);
  // The window shows its own picture again.
  const DibBitmap& d = e.scene.display_buffer.bitmap;
  if (d.present) PresentDisplayArea(e, Rect{0, 0, d.width - 1, d.height - 1});
}

void WaitForMovie(Engine& e) {
  MediaState& m = *e.media;
  InputState& in = e.input;
  e.platform.DiscardPendingClicksAndCharacters();
  in.left_click = false;
  bool stopped_by_menu = false;
  ModalOptions o;
  o.pause_ms = kMoviePollMs;
  o.ask = PlayerWaitKind::kClick;
  // A backend that answers waits by itself (headless --auto) clicks here; a movie that is not
  // answered plays to its end, so it names no wait: a stall verdict is not an error here.
  o.what = {};
  RunModal(
      e, o, [&](uint32_t) { return m.movie ? ModalStatus::kGoOn : ModalStatus::kDone; },
      [&](const ModalPass&) {
        if (!m.movie) {  // stopped while the messages were handled (a reset from the menu)
          stopped_by_menu = true;
          return ModalStatus::kDone;
        }
        if (m.movie_clickable && in.left_click) {
          StopMovie(e, "skip");
          return ModalStatus::kDone;
        }
        if (e.req.menu_reset || e.req.quit) {
          StopMovie(e, "stop");
          return ModalStatus::kDone;
        }
        AdvanceMovie(e);
        if (MovieAtEnd(e)) {
          if (!m.movie_loops) {
            StopMovie(e, "end");
            return ModalStatus::kDone;
          }
          RewindMovie(e);
          // Looping sound rewinds itself; a sound that ended early is started again with it.
          return ModalStatus::kGoOn;
        }
        const uint32_t elapsed = e.platform.NowMs() - m.movie_start_ms;
        return m.movie_clickable && elapsed >= kAutoSkipAfterMs ? ModalStatus::kWaitForPlayer : ModalStatus::kGoOn;
      });
  if (stopped_by_menu) return;
  in.left_click = false;
}

void MovieTimerTick(Engine& e) {
  MediaState& m = *e.media;
  if (!m.movie || !m.movie_async || m.movie_ended) return;
  AdvanceMovie(e);
  if (!MovieAtEnd(e)) return;
  if (m.movie_loops) {
    RewindMovie(e);
  } else {
    m.movie_ended = true;  // the last picture stays until `movie stop`
    ObserveMovie(e, m.movie_file, "end");
  }
}

bool PresentUnderMovie(Engine& e, std::span<const FrameRect> changed) {
  if (!MovieShowing(e)) return false;
  PresentComposite(e, changed, false);
  return true;
}

}  // namespace kv
