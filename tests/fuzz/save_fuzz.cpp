// Loads random bytes as a save file on the headless backend. Every outcome is fine (a load, a
// script error) except a crash, a hang, a huge allocation or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::HeadlessOptions options;
  options.auto_answer = true;
  options.timeout_ms = 2000;
  kv::HeadlessPlatform platform(options);
  kv::MemoryFileSystem folder;
  // After a load the game ends at once: what is tested is the loading.
  folder.Put("0.txt",
             "*define\nloadgosub *loaded\ngame\n*start\ndim ?1[3]\ngosub *sub\nend\n*sub\nloadgame 1\nreturn\n"
             "*loaded\nend\n");
  folder.Put("save1.dat", std::string(reinterpret_cast<const char*>(data), size));
  kv::Engine engine(platform, folder);
  kv::RunEngine(engine);
  return 0;
}
