// The SDL audio device.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstring>

namespace kv {

namespace {

// 512 frames are 11.6 ms at 44.1 kHz: a sound starts well within 30 ms of its command.
constexpr Uint16 kDeviceFrames = 512;

SDL_AudioDeviceID OpenDevice(void* user, void (*callback)(void*, Uint8*, int)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = callback;
  want.userdata = user;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return dev;
}

}  // namespace

SdlAudio::~SdlAudio() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudio::Callback(void* user, uint8_t* stream, int len) {
  auto* self = static_cast<SdlAudio*>(user);
  const size_t frames = static_cast<size_t>(len) / 4;
  if (self->source_ == nullptr) {
    std::memset(stream, 0, static_cast<size_t>(len));
    return;
  }
  self->source_->RenderAudio(reinterpret_cast<int16_t*>(stream), frames);
}

bool SdlAudio::Open(std::string* warning) {
  device_ = OpenDevice(this, Callback);
  if (device_ != 0) return true;
  std::string reason = SDL_GetError();
  // No sound card: the dummy driver still pulls the mix in real time, so sounds start and end
  // on time and the game behaves as with sound.
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  device_ = OpenDevice(this, Callback);
  if (warning != nullptr) *warning = "no sound device (" + reason + "): sound is silent";
  return device_ != 0;
}

bool SdlAudio::Start(AudioSource* source, std::string* warning) {
  if (!tried_) {
    tried_ = true;
    Open(warning);
  }
  if (device_ == 0) return false;
  SDL_LockAudioDevice(device_);
  source_ = source;
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, source == nullptr ? 1 : 0);
  return true;
}

}  // namespace kv
