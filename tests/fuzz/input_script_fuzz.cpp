// Reads random bytes as a headless input file (the --input format). Any verdict is fine (the
// lines accepted, or a message naming the bad line); a crash, a hang or a sanitizer report is not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<kv::ScriptedInput> events;
  std::vector<std::string> answers;
  std::vector<int> answer_lines;
  std::string error;
  if (kv::ParseInputScript(text, events, answers, error, &answer_lines)) {
    // What was accepted must also be playable: the backend takes it as a run would.
    kv::HeadlessPlatform platform;
    platform.AddInput(std::move(events), std::move(answers), answer_lines);
    kv::InputEvent event;
    for (int i = 0; i < 64 && platform.PollEvent(event); ++i) {
    }
  }
  return 0;
}
