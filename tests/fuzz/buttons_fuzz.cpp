// Random bytes as the strings of buttons: applied at once with `spstr`, as the default
// extended-button string, and as each sprite button's own string while a button wait moves
// over the buttons and takes one. Any outcome but a crash, a hang or a sanitizer report is fine.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"

namespace {

// A 24-bit BMP of width x height, left half red and right half green (two cells side by side).
std::string TwoCellBmp(int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t image = static_cast<uint32_t>(stride * height), total = 54 + image;
  std::string b(total, '\0');
  auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, total), put32(10, 54), put32(14, 40), put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height)), put32(34, image);
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b[54 + y * stride + x * 3 + (x < width / 2 ? 2 : 1)] = static_cast<char>(0xFF);
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes go into a quoted string of the script: the quote and the line ends are the
  // script's own, and the space after them stops a final lead byte taking the closing quote.
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text) {
    if (c == '"' || c == '\n' || c == '\r' || c == '\0') c = ' ';
  }
  text += ' ';
  kv::HeadlessOptions options;
  options.auto_answer = true;
  options.timeout_ms = 3000;
  kv::HeadlessPlatform platform(options);
  kv::MemoryFileSystem folder;
  folder.Put("0.txt", "*define\ngame\n*start\nmov $0,\"" + text +
                          "\"\n"
                          "lsp 1,\":c;b.bmp\",10,10\nlsp 2,\":c/2,0,0;b.bmp\",60,10\n"
                          "lsp 3,\":a;b.bmp\",100,100\nspstr $0\nprint 1\n"
                          "exbtn_d $0\nexbtn 1,1,$0\nexbtn 2,2,$0\nspbtn 3,3\nbtnwait %0\n"
                          "exbtn 1,4,$0\nbtntime 50\nbtnwait2 %1\nend\n");
  folder.Put("b.bmp", TwoCellBmp(20, 10));
  kv::Engine engine(platform, folder);
  kv::RunEngine(engine);
  return 0;
}
