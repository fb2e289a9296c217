// Runs random bytes as a script (1.txt) on the headless backend with a small virtual-time limit.
// Every outcome is fine except a crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::HeadlessOptions options;
  options.auto_answer = true;
  // The window shows after a 500 ms pause; what is left bounds a busy script to about a million
  // statements (the clock moves 1 ms per 65,536 statements that never wait).
  options.timeout_ms = 520;
  kv::HeadlessPlatform platform(options);
  kv::MemoryFileSystem folder;
  // A define block that hands over to the fuzzed text keeps most inputs past the first label.
  folder.Put("0.txt", "*define\ngame\n*start\n");
  folder.Put("1.txt", std::string(reinterpret_cast<const char*>(data), size));
  kv::Engine engine(platform, folder);
  kv::RunEngine(engine);
  return 0;
}
