// Reads random bytes as a numeric expression, then as a string and a label.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "script/loader.h"
#include "script/reader.h"
#include "script/script_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::HeadlessPlatform platform;
  kv::MemoryFileSystem folder;
  kv::Engine engine(platform, folder);
  kv::SetScriptText(engine, std::string(reinterpret_cast<const char*>(data), size));
  kv::ScriptState& s = engine.script;
  s.numbered_source = true;
  s.file_end_offsets.fill(s.length);
  for (auto* reader : {+[](kv::Engine& e) { kv::ReadNumber(e); }, +[](kv::Engine& e) { kv::ReadString(e); },
                       +[](kv::Engine& e) { kv::ReadLabel(e); }}) {
    s.pos = 0;
    try {
      reader(engine);
    } catch (const kv::ScriptErrorRaised&) {
    }
    if (s.pos < 0 || s.pos > s.length) __builtin_trap();  // a reader ran off the text
  }
  return 0;
}
