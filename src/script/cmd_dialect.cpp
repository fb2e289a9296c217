// Commands of the later script dialect that only record something: `language` and `name`.
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"

namespace kv {

namespace {

// `language WORD` (or a string): recorded and reported; the engine's own texts do not change.
void cmd_language(Engine& e) {
  const uint8_t c = SkipBlanks(e);
  std::string word;
  if (c == '"' || c == '`' || c == '$') {
    word = ReadString(e);
  } else {
    ReadName(e, word);
  }
  e.dialect.language = word;
  e.dialect.used = true;
  e.platform.Observe({"language", {{"name", word}}});
}

// `name S`: the speaker of the following text ("" for narration). Games draw their own name
// plates, so nothing is drawn; saves keep it.
void cmd_name(Engine& e) {
  std::string text = ReadString(e);
  e.dialect.speaker_name = text;
  e.dialect.used = true;
  e.platform.Observe({"name", {{"text", std::move(text)}}});
}

// clang-format off
constexpr CommandEntry kDialectCommands[] = {
    {"language", cmd_language},
    {"name",     cmd_name},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> DialectCommands() { return kDialectCommands; }

}  // namespace kv
