// The SDL audio device: pulls the engine's mix on SDL's audio thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace kv {

class SdlAudio {
 public:
  SdlAudio() = default;
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Starts pulling `source` (null stops). The device opens on first use; when the sound card
  // cannot be opened SDL's silent "dummy" driver runs the mix in real time instead, and
  // `warning` says why. False only when not even that works.
  bool Start(AudioSource* source, std::string* warning);

 private:
  static void Callback(void* user, uint8_t* stream, int len);
  bool Open(std::string* warning);

  uint32_t device_ = 0;
  bool tried_ = false;
  AudioSource* source_ = nullptr;  // read on the audio thread under SDL's device lock
};

}  // namespace kv
