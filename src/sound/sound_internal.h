// Helpers shared by the sound files: transcript events and the music's part of the timer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/engine.h"
#include "sound/decoder.h"

namespace kv {

// A "sound" transcript event for a channel.
inline void ObserveSound(Engine& e, const char* action, int channel, const std::string& file,
                         std::optional<bool> loop = std::nullopt, std::optional<int> volume = std::nullopt) {
  ObservedEvent ev{"sound", {{"action", std::string(action)}, {"channel", int64_t{channel}}, {"file", file}}};
  if (loop) ev.fields.push_back({"loop", *loop});
  if (volume) ev.fields.push_back({"volume", int64_t{*volume}});
  e.platform.Observe(ev);
}

// A "music" transcript event.
inline void ObserveMusic(Engine& e, const char* action, std::optional<std::string> file = std::nullopt,
                         std::optional<bool> loop = std::nullopt, std::optional<int> volume = std::nullopt) {
  ObservedEvent ev{"music", {{"action", std::string(action)}}};
  if (file) ev.fields.push_back({"file", *file});
  if (loop) ev.fields.push_back({"loop", *loop});
  if (volume) ev.fields.push_back({"volume", int64_t{*volume}});
  e.platform.Observe(ev);
}

// Puts a decoded sound in a channel (freed first), as loaded.
void InstallChannel(Engine& e, int channel, const std::string& name, std::shared_ptr<const PcmSound> sound);
// The music's part of the 30 ms timer: the intro-to-loop switch and the ducking's events.
void MusicTimerTick(Engine& e);

}  // namespace kv
