// The media module's one exported function.
#include "sound/media_module.h"

extern "C" __attribute__((visibility("default"))) const kv::MediaCodecTable* KestrovanMediaCodecs() {
  // Built once on the first call as a function-local static, so every call returns the same
  // address.
  static const kv::MediaCodecTable table = [] {
    kv::MediaCodecTable t;
    t.version = kv::kMediaCodecVersion;
    t.open_movie = kv::OpenFfmpegMovie;
    t.open_movie_audio = kv::OpenFfmpegAudio;
    t.open_midi = kv::OpenFluidSynthStream;
    return t;
  }();
  return &table;
}
