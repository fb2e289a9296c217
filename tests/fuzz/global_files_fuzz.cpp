// Random bytes as one of the files that outlive a game, chosen by the first byte: the global
// variables ("gloval.sav"), the read marks ("kidoku.dat") or the environment ("envdata"),
// read at start-up by a game that uses all three and then writes them back on its way out.
// Every outcome but a crash, a hang or a sanitizer report is fine.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr std::array<const char*, 3> kFiles = {"gloval.sav", "kidoku.dat", "envdata"};
  kv::HeadlessOptions options;
  options.auto_answer = true;
  options.timeout_ms = 2000;
  kv::HeadlessPlatform platform(options);
  kv::MemoryFileSystem folder;
  folder.Put("0.txt",
             "*define\nglobalon\nkidokumode 1\nnumalias g,200\ngame\n*start\nkidokuskip\n"
             "mov %g,%g+1\nmov $200,$200+\"x\"\nlsp 1,\"*1\",0,0\nprint 1\n!s0\nHello@\nend\n");
  folder.Put(kFiles[data[0] % kFiles.size()], std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  kv::Engine engine(platform, folder);
  kv::RunEngine(engine);
  return 0;
}
