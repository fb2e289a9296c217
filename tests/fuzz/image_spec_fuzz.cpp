// Loads a fuzzed picture string (tags, filters, masks, cells) on the headless engine with a
// few small pictures in the game folder. Script errors are expected outcomes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/image_loader.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "script/loader.h"
#include "script/script_error.h"

namespace {

// Builds an uncompressed BMP of w by h pixels at 8 or 24 bits: a 14-byte file header, a 40-byte
// info header, a 256-entry filler palette for 8 bits, then filler pixel rows.
std::string SmallBmp(int w, int h, int bits) {
  auto put32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  // Rows are padded to a multiple of 4 bytes. 12 pixels at 24 bits give (288 + 31) / 32 * 4 = 36
  // bytes, and 7 pixels at 8 bits give (56 + 31) / 32 * 4 = 8.
  const int stride = ((w * bits + 31) / 32) * 4;
  const int palette = bits == 8 ? 256 : 0;
  std::string s = "BM";
  put32(s, 0);
  put32(s, 0);
  // The pixel offset is the 54 header bytes plus 4 bytes per palette entry, so 1078 at 8 bits and
  // 54 at 24.
  put32(s, static_cast<uint32_t>(54 + palette * 4));
  put32(s, 40);
  put32(s, static_cast<uint32_t>(w));
  put32(s, static_cast<uint32_t>(h));
  // One plane, then the bit count as a 16-bit little-endian value.
  s += std::string("\x01\x00", 2);
  s.push_back(static_cast<char>(bits));
  s.push_back('\0');
  put32(s, 0);
  put32(s, static_cast<uint32_t>(stride * h));
  for (int i = 0; i < 4; ++i) put32(s, 0);
  for (int i = 0; i < palette * 4; ++i) s.push_back(static_cast<char>(i * 7));
  for (int i = 0; i < stride * h; ++i) s.push_back(static_cast<char>(i * 13));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::HeadlessOptions options;
  options.timeout_ms = 2000;
  kv::HeadlessPlatform platform(options);
  kv::MemoryFileSystem folder;
  folder.Put("a.bmp", SmallBmp(12, 5, 24));
  folder.Put("p.bmp", SmallBmp(7, 3, 8));
  folder.Put("m.bmp", SmallBmp(4, 4, 24));
  kv::Engine engine(platform, folder);
  kv::SetScriptText(engine, "*define\n");
  // A leading 'J' turns on jpegmode and a leading 'N' turns on noloaderror, so the fuzzer reaches
  // both settings; that byte still stays part of the picture string.
  engine.pictures.jpegmode = size > 0 && data[0] == 'J';
  engine.modes.noloaderror = size > 0 && data[0] == 'N';
  kv::SpriteImage image;
  try {
    kv::LoadImage(engine, image, std::string(reinterpret_cast<const char*>(data), size));
  } catch (const kv::ScriptErrorRaised&) {
  }
  return 0;
}
