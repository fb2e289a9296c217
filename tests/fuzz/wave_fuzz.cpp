// The audio decoders on arbitrary bytes: RIFF WAVE first of all, and whatever the sniffing
// hands to the Ogg, FLAC and MP3 readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sound/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  kv::DecodeAudio(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  return 0;
}
