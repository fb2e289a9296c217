// In-process engine runs for tests.
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/sjis.h"
#include "script/loader.h"

namespace kv::testing {

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
std::string Utf8(std::string_view sjis) { return SjisToUtf8(sjis); }

// A zero timeout counts as unset and becomes 10 * 60 * 1000 = 600000 ms; any nonzero timeout the
// caller gives is kept.
EngineHarness::EngineHarness(HeadlessOptions options) : options_(options) {
  // A script that never ends fails its test instead of hanging the suite.
  if (!options_.timeout_ms) options_.timeout_ms = 10 * 60 * 1000;
}

EngineHarness& EngineHarness::File(const std::string& name, std::string_view utf8_text) {
  folder_.Put(name, Sjis(utf8_text));
  return *this;
}

EngineHarness& EngineHarness::RawFile(const std::string& name, std::string bytes) {
  folder_.Put(name, std::move(bytes));
  return *this;
}

EngineHarness& EngineHarness::Input(std::string_view input_script) {
  std::string error;
  // EXPECT_TRUE records a failure but lets the method return, so the chain of calls and a later
  // Run still go ahead with whatever the parser left in the input lists.
  EXPECT_TRUE(ParseInputScript(input_script, input_events_, input_answers_, error)) << error;
  return *this;
}

// Each call builds a new platform and engine, so events from an earlier Run are dropped. Input is
// queued on the platform before the engine exists. commands_ stays null unless Commands was
// called.
RunResult EngineHarness::Run() {
  platform_ = std::make_unique<HeadlessPlatform>(options_);
  platform_->AddInput(input_events_, input_answers_);
  engine_ = std::make_unique<Engine>(*platform_, folder_);
  engine_->exec.commands = commands_;
  engine_->compat = compat_;
  return RunEngine(*engine_);
}

// Needs a finished Run, since platform_ is null before it. std::get throws if a "text" event's
// first field is not a string.
std::vector<std::string> EngineHarness::Texts() const {
  std::vector<std::string> out;
  for (const auto& ev : platform_->events()) {
    if (ev.name == "text") out.push_back(Utf8(std::get<std::string>(ev.fields[0].value)));
  }
  return out;
}

std::string EngineHarness::EventJson(const std::string& name, int n) const {
  for (const auto& ev : platform_->events()) {
    // n is compared before it is decremented, so only events with this name count it down: n = 1
    // returns the second such event.
    if (ev.name == name && n-- == 0) return EventToJson(ev, 0);
  }
  return "<none>";
}

int EngineHarness::EventCount(const std::string& name) const {
  int n = 0;
  // The bool comparison adds 0 or 1.
  for (const auto& ev : platform_->events()) n += ev.name == name;
  return n;
}

std::string EngineHarness::FolderFile(const std::string& name) const {
  const auto& files = folder_.files();
  auto it = files.find(name);
  // A missing file and an empty file both give an empty string.
  return it == files.end() ? std::string() : it->second;
}

std::vector<std::string> EngineHarness::EventNames() const {
  std::vector<std::string> out;
  for (const auto& ev : platform_->events()) out.push_back(ev.name);
  return out;
}

std::string EngineHarness::EventField(const std::string& name, const std::string& field, int n) const {
  for (const auto& ev : platform_->events()) {
    if (ev.name != name) continue;
    const bool has_field =
        std::any_of(ev.fields.begin(), ev.fields.end(), [&](const auto& f) { return f.key == field; });
    // Only events that carry the field count toward n, so n = 0 picks the first of them even when
    // earlier events of the same name lack it.
    if (!has_field || n-- > 0) continue;
    for (const auto& f : ev.fields) {
      if (f.key == field) {
        // Strings are stored as Shift_JIS, so they are converted back to UTF-8. List items are
        // converted the same way.
        if (const auto* s = std::get_if<std::string>(&f.value)) return Utf8(*s);
        if (const auto* i = std::get_if<int64_t>(&f.value)) return std::to_string(*i);
        if (const auto* j = std::get_if<RawJson>(&f.value)) return j->text;
        if (const auto* list = std::get_if<EventStrings>(&f.value)) {
          std::string joined;
          for (const std::string& item : *list) joined += (joined.empty() ? "" : "\n") + Utf8(item);
          return joined;
        }
      }
    }
  }
  return "<none>";
}

RunResult RunScript(std::string_view utf8_script) {
  EngineHarness h;
  h.Script(utf8_script);
  return h.Run();
}

// The platform and folder members are declared before engine, so they are built before it binds to
// them. The 640x480 window lets readers run without a script creating one.
ReaderHarness::ReaderHarness() : engine(platform, folder) { platform.CreateMainWindow(640, 480); }

void ReaderHarness::Input(std::string_view text) {
  std::vector<ScriptedInput> events;
  std::vector<std::string> answers;
  std::string error;
  // ASSERT_TRUE returns from this function on failure, so nothing is queued.
  ASSERT_TRUE(ParseInputScript(text, events, answers, error)) << error;
  platform.AddInput(events, answers);
}

void ReaderHarness::Load(std::string_view utf8_text) {
  SetScriptText(engine, Sjis(utf8_text));
  ScriptState& s = engine.script;
  s.numbered_source = true;
  // Every entry is set to the text length, so every file end lies at the end of the loaded text.
  s.file_end_offsets.fill(s.length);
}

// Builds the view from a bare character pointer, so it reads up to the first NUL after the
// position.
std::string ReaderHarness::Rest() const { return Utf8(std::string_view(engine.script.Ptr(engine.script.pos))); }

}  // namespace kv::testing
