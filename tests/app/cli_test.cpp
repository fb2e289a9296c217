// The runner's command line.
#include "cli.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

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
  auto plain = ParseCommandLine({"--headless", "--auto", "game"}, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->choices, "first");
  EXPECT_EQ(plain->auto_text, "Player");
  for (const char* rule : {"first", "cycle", "random:0", "random:18446744073709551615"}) {
    auto cl = ParseCommandLine({"--headless", "--auto", "--choices", rule, "--auto-text", "Ken", "game"}, error);
    ASSERT_TRUE(cl) << rule << ": " << error;
    EXPECT_EQ(cl->choices, rule);
    EXPECT_EQ(cl->auto_text, "Ken");
  }
  for (const char* rule : {"last", "random", "random:", "random:x1", "random:-1", "Cycle"}) {
    EXPECT_FALSE(ParseCommandLine({"--headless", "--choices", rule, "game"}, error)) << rule;
    EXPECT_NE(error.find("--choices"), std::string::npos) << rule;
  }
  EXPECT_FALSE(ParseCommandLine({"--choices", "cycle", "game"}, error));
}

TEST(CommandLine, RejectsUsageErrors) {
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
    EXPECT_FALSE(ParseCommandLine(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace kv
