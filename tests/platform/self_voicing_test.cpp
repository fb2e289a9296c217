// Self-voicing: what is read aloud, in which language, the headless "speak" events, and a real
// voice written to a file when espeak-ng is installed.
#include "platform/self_voicing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/sjis.h"
#include "support/file_bytes.h"
#include "support/game_run.h"

namespace kv {
namespace {

TEST(SelfVoicing, SaysTextsChoicesAndPadMovesOnly) {
  const struct {
    ObservedEvent event;
    std::optional<std::string> said;
  } cases[] = {
      {{"text", {{"text", std::string("Hello.")}}}, "Hello."},
      {{"text", {{"text", std::string("  \r\n")}}}, std::nullopt},
      {{"text", {{"text", std::string("Wait.@ Page.\\")}}}, "Wait.@ Page."},
      {{"text", {{"text", std::string("\x83\x5C")}}}, "\x83\x5C"},  // a character ending in a backslash byte
      {{"select", {{"form", std::string("window")}, {"options", EventStrings{"Go", "Stay"}}}}, "Go\nStay"},
      {{"select", {{"options", EventStrings{}}}}, std::nullopt},
      {{"pad", {{"move", std::string("down")}, {"choice", int64_t{1}}, {"text", std::string("Stay")}}}, "Stay"},
      {{"pad", {{"move", std::string("down")}, {"button", int64_t{3}}}}, std::nullopt},
      {{"title", {{"title", std::string("A game")}}}, std::nullopt},
      {{"speak", {{"text", std::string("again")}}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SpokenText(c.event), c.said) << c.event.name;
  EXPECT_STREQ(SpeechLanguage("The rain has stopped."), "en");
  EXPECT_STREQ(SpeechLanguage(u8"雨が止んだ。"), "ja");
  EXPECT_STREQ(SpeechLanguage(u8"Café"), "en");
}

// A real voice: espeak-ng writes the Japanese line, converted from Shift_JIS, to a file.
TEST(SelfVoicing, EspeakWritesTheSpeech) {
  if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() / ("kv_speech_" + std::to_string(::getpid()) + ".wav");
  Speaker speaker(wav.string());
  ASSERT_TRUE(speaker.Say(SjisToUtf8(Utf8ToSjis(u8"雨が止んだ。"))));
  EXPECT_EQ(speaker.engine(), "espeak-ng");
  const std::string bytes = testing::FileBytes(wav.string());
  std::filesystem::remove(wav);
  ASSERT_GT(bytes.size(), 4000u) << "less than a moment of speech";
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
}

}  // namespace

namespace testing {
namespace {

// Headless, every line shown, every selection and the choice a pad move reached is a "speak"
// event; V turns it off.
TEST(SelfVoicing, HeadlessRunsRecordWhatWouldBeSaid) {
  HeadlessOptions options;
  options.self_voicing = true;
  GameRun g(u8"雨が止んだ。\\\nselect \"Go\",*go,\"Stay\",*go\n*go\nおわり。\\\nもっと。\\",
            "wait 500\nclick\nwait 500\npad dpdown\npad a\nwait 500\nkey v\nclick\nwait 500\nclick\n", options);
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  ASSERT_EQ(g.Count("speak"), 4) << g.Json("speak", 4);
  EXPECT_NE(g.Json("speak", 0).find(u8"\"text\":\"雨が止んだ。\",\"lang\":\"ja\""), std::string::npos)
      << g.Json("speak", 0);
  EXPECT_NE(g.Json("speak", 1).find("\"text\":\"Go\\nStay\",\"lang\":\"en\""), std::string::npos) << g.Json("speak", 1);
  EXPECT_NE(g.Json("speak", 2).find("\"text\":\"Go\""), std::string::npos) << "the choice the pad reached";
  EXPECT_NE(g.Json("speak", 3).find(u8"おわり。"), std::string::npos) << g.Json("speak", 3);
}

}  // namespace
}  // namespace testing
}  // namespace kv
