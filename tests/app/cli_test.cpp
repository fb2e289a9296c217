// The runner's command line.
#include "cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/compat.h"

namespace kv {
namespace {

// A full headless command line fills every field; the game folder comes last as the positional
// argument, and the timeout is read as a millisecond count, here 5000.
TEST(CommandLine, ParsesEveryHeadlessOption) {
  std::string error;
  auto cl = ParseCommandLine({"--headless", "--input", "in.txt", "--auto", "--screenshot", "s.png", "--events",
                              "e.jsonl", "--timeout", "5000", "game"},
                             error);
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->headless);
  EXPECT_TRUE(cl->auto_answer);
  EXPECT_EQ(cl->input_file, "in.txt");
  EXPECT_EQ(cl->screenshot_file, "s.png");
  EXPECT_EQ(cl->events_file, "e.jsonl");
  EXPECT_EQ(cl->timeout_ms, 5000u);
  EXPECT_EQ(cl->game_dir, "game");
}

TEST(CommandLine, ChoiceRulesAndAutoText) {
  std::string error;
  // With --auto and no --choices or --auto-text, the parsed defaults are "first" and "Player".
  auto plain = ParseCommandLine({"--headless", "--auto", "game"}, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->choices, "first");
  EXPECT_EQ(plain->auto_text, "Player");
  // A "random:" seed may go as high as the largest 64-bit unsigned value, and each accepted rule
  // is kept exactly as typed.
  for (const char* rule : {"first", "cycle", "random:0", "random:18446744073709551615"}) {
    auto cl = ParseCommandLine({"--headless", "--auto", "--choices", rule, "--auto-text", "Ken", "game"}, error);
    ASSERT_TRUE(cl) << rule << ": " << error;
    EXPECT_EQ(cl->choices, rule);
    EXPECT_EQ(cl->auto_text, "Ken");
  }
  // An unknown rule, a seed that is missing, empty, non-numeric or negative, and a wrong letter
  // case are all refused, and the error names the option.
  for (const char* rule : {"last", "random", "random:", "random:x1", "random:-1", "Cycle"}) {
    EXPECT_FALSE(ParseCommandLine({"--headless", "--choices", rule, "game"}, error)) << rule;
    EXPECT_NE(error.find("--choices"), std::string::npos) << rule;
  }
  // A valid rule is still refused when --headless is absent.
  EXPECT_FALSE(ParseCommandLine({"--choices", "cycle", "game"}, error));
}

TEST(CommandLine, RejectsUsageErrors) {
  // Each of these fails: --timeout with no value, a negative value or one with trailing letters,
  // an unknown option, two folders, and --auto or --screenshot given without --headless.
  const std::vector<std::vector<std::string>> bad = {
      {"--headless", "--timeout"},
      {"--headless", "--timeout", "-1"},
      {"--headless", "--timeout", "10x"},
      {"--frobnicate"},
      {"a", "b"},
      {"--auto", "game"},
      {"--screenshot", "x.png", "game"},
  };
  for (const auto& args : bad) {
    std::string error;
    // Only the first argument is printed, so each failing case is named by it.
    EXPECT_FALSE(ParseCommandLine(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// A folder is a game when it holds a script under one of the names the loader reads; the
// message that says otherwise names the folder and those names.
TEST(GameFolder, FindsTheScriptUnderEveryNameTheLoaderReads) {
  namespace fs = std::filesystem;
  // The folder name includes the process id, so concurrent test processes do not share a folder.
  const fs::path dir = fs::temp_directory_path() / ("kv_game_folder_" + std::to_string(::getpid()));
  CompatSettings profile;
  // This profile adds a scrambled "story.nsa" script name, which counts only while the profile is
  // passed in.
  profile.script_files.push_back({"story.nsa", ScriptFileForm::kScrambled});
  const struct {
    const char* file;  // the one file in the folder (null: none)
    bool game;
  } cases[] = {
      {nullptr, false}, {"readme.txt", false},  {"100.txt", false},     {"0.txt", true},     {"07.txt", true},
      {"99.txt", true}, {"kvscript.dat", true}, {"kvscript.zat", true}, {"story.nsa", true}, {"010.txt", false},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty folder so that its single file alone decides; 0.txt, 07.txt
    // and 99.txt count, while 100.txt and 010.txt do not.
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.file != nullptr) std::ofstream(dir / c.file) << "*define\n";
    EXPECT_EQ(HasGameScript(dir.string(), profile), c.game) << (c.file ? c.file : "(empty)");
  }
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "story.nsa") << "x";
  EXPECT_FALSE(HasGameScript(dir.string(), CompatSettings{})) << "a profile's name counts only with the profile";
  fs::remove_all(dir);

  const std::string text = NoGameText("/home/me/games", profile);
  // rfind with position 0 checks that the text begins with this prefix.
  EXPECT_EQ(text.rfind("kestrovan: no game was found in /home/me/games", 0), 0u) << text;
  for (const char* name : {"0.txt", "99.txt", "kvscript.dat", "kvscript.zat", "story.nsa"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  // The only newline is the last character, so the message is exactly one line.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
}

TEST(Display, NamedByTheEnvironmentOrAnExplicitDriver) {
  // A null value and an empty string both mean unset; any one non-empty value among the three is
  // enough.
  EXPECT_FALSE(DisplayNamed(nullptr, nullptr, nullptr));
  EXPECT_FALSE(DisplayNamed("", "", ""));
  EXPECT_TRUE(DisplayNamed(":0", nullptr, nullptr));
  EXPECT_TRUE(DisplayNamed(nullptr, "wayland-0", nullptr));
  EXPECT_TRUE(DisplayNamed(nullptr, nullptr, "dummy"));
  const std::string text = NoDisplayText("no X");
  EXPECT_NE(text.find("no display was found"), std::string::npos);
  EXPECT_NE(text.find("--headless"), std::string::npos);
}

}  // namespace
}  // namespace kv
