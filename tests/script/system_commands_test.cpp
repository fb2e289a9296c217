// Message boxes, shell and winexec on the headless backend, and the process pieces under them:
// command-line splitting and the program launcher with its control-file protocol.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process_helpers.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

RunResult RunGame(EngineHarness& h, const std::string& body) {
  h.Script("*define\ngame\n*start\n" + body + "\nend\n");
  return h.Run();
}

int32_t Num(EngineHarness& h, int n) { return h.engine().vars.num[static_cast<size_t>(n)]; }

// The n-th event of a name; fails the test when there is none.
const ObservedEvent& EventNamed(EngineHarness& h, const std::string& name, int n = 0) {
  for (const auto& ev : h.platform().events()) {
    if (ev.name == name && n-- == 0) return ev;
  }
  ADD_FAILURE() << "no event " << name;
  static const ObservedEvent kNone;
  return kNone;
}

bool BoolField(const ObservedEvent& ev, const std::string& key) {
  for (const auto& f : ev.fields) {
    // std::get throws if the field holds something other than a bool.
    if (f.key == key) return std::get<bool>(f.value);
  }
  ADD_FAILURE() << "no field " << key;
  return false;
}

TEST(MessageBoxes, MesboxShowsTextAndTitle) {
  EngineHarness h;
  // The text comes first, then the title.
  RunResult r = RunGame(h, "mesbox \"本文です\",\"題名\"");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(h.EventField("messagebox", "title"), "題名");
  EXPECT_EQ(h.EventField("messagebox", "text"), "本文です");
  EXPECT_TRUE(h.engine().host.timer_running);  // the window timer runs on afterwards
}

TEST(MessageBoxes, ChoiceBoxesStoreOneForTheFirstButton) {
  struct Case {
    const char* command;
    const char* answer;
    int expected;
  };
  for (const Case& c : {Case{"yesnobox", "yes", 1}, Case{"yesnobox", "no", 0}, Case{"okcancelbox", "ok", 1},
                        Case{"okcancelbox", "cancel", 0}}) {
    EngineHarness h;
    // Each queued "answer" line is taken by the next box or program the engine waits on.
    h.Input(std::string("answer ") + c.answer);
    RunResult r = RunGame(h, std::string(c.command) + " %5,\"続けますか\",\"確認\"");
    SCOPED_TRACE(std::string(c.command) + " " + c.answer);
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    // yes and ok, the first buttons, store 1; no and cancel store 0.
    EXPECT_EQ(Num(h, 5), c.expected);
    EXPECT_EQ(h.EventField("messagebox", "answer"), c.answer);
  }
}

TEST(MessageBoxes, ChoiceBoxesNeedANumericVariable) {
  for (const char* command : {"yesnobox", "okcancelbox"}) {
    EngineHarness h;
    RunResult r = RunGame(h, std::string(command) + " $0,\"a\",\"b\"");
    EXPECT_EQ(Utf8(r.title), "構文エラー");
    EXPECT_EQ(Utf8(r.message), std::string(command) + "の引数は数字変数です。");
  }
}

TEST(Shell, OpensAddressesAndGameFilesOnly) {
  struct Case {
    const char* target;
    bool resolved;
  };
  // Addresses with a scheme resolve, as do game files and folders. A path that climbs out with
  // "..", an absolute drive path, a missing file and empty text do not. Each shell still records
  // one event, so event i belongs to case i.
  const Case cases[] = {
      {"http://example.com/日本", true},
      {"mailto:someone@example.com", true},
      {"DOCS\\manual.HTML", true},  // a game file, found without regard to case
      {"docs", true},               // a folder of the game
      {"docs\\missing.html", false},
      {"..\\docs\\manual.html", false},
      {"C:\\Windows\\notepad.exe", false},  // one letter before ":" is a drive, not a scheme
      {"", false},
  };
  EngineHarness h;
  h.File("docs/manual.html", "<html></html>");
  std::string body;
  for (const Case& c : cases) body += std::string("shell \"") + c.target + "\"\n";
  RunResult r = RunGame(h, body);
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].target);
    EXPECT_EQ(h.EventField("shell", "target", i), cases[i].target);
    EXPECT_EQ(BoolField(EventNamed(h, "shell", i), "resolved"), cases[i].resolved);
  }
}

TEST(WinExec, RecordsTheRequestAndResumesWhenNothingIsAnswered) {
  EngineHarness h;
  h.File("tools/Setup.exe", "MZ");
  h.File("x.txt", "after");
  // The second argument sets wait: 1 records wait as true and 0 as false. No answer is queued, so
  // the engine resumes after each call, and readfile shows that the script went on.
  // "tools\setup.exe" finds tools/Setup.exe whatever its case.
  RunResult r = RunGame(h,
                        "winexec \"tools\\setup.exe /q\",1\n"
                        "winexec \"C:\\Program Files\\x.exe\",1\n"
                        "winexec \"..\\x.exe\",0\n"
                        "winexec \"viewer\",0\n"
                        "readfile $0,\"x.txt\"");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(Utf8(h.engine().vars.str[0]), "after");
  EXPECT_EQ(h.EventField("winexec", "command"), "tools\\setup.exe /q");
  EXPECT_TRUE(BoolField(EventNamed(h, "winexec", 0), "wait"));
  EXPECT_TRUE(BoolField(EventNamed(h, "winexec", 0), "found"));
  EXPECT_FALSE(BoolField(EventNamed(h, "winexec", 1), "found"));  // outside the game folder
  EXPECT_FALSE(BoolField(EventNamed(h, "winexec", 2), "found"));
  EXPECT_FALSE(BoolField(EventNamed(h, "winexec", 2), "wait"));
  EXPECT_TRUE(BoolField(EventNamed(h, "winexec", 3), "found"));  // a bare name: looked up in PATH
}

TEST(WinExec, AnAnsweredEndEndsTheEngine) {
  EngineHarness h;
  h.File("tool", "#!/bin/sh\n");
  h.File("x.txt", "not reached");
  h.Input("answer end");
  RunResult r = RunGame(h, "winexec \"tool\",1\nreadfile $0,\"x.txt\"");
  EXPECT_EQ(r.outcome, EngineOutcome::kEnded);
  // The answer "end" ends the game before readfile, so $0 stays empty.
  EXPECT_EQ(h.engine().vars.str[0], "");
}

TEST(WinExec, AnswersAreTakenInTheOrderTheEngineAsks) {
  EngineHarness h;
  h.File("tool", "");
  h.Input("answer resume\nanswer yes");
  RunResult r = RunGame(h, "winexec \"tool\",1\nyesnobox %0,\"q\",\"t\"\nwinexec \"tool\",0");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(Num(h, 0), 1);  // "resume" went to the program, "yes" to the box
}

TEST(SplitWindowsCommandLine, ReadsArgumentsTheWayWindowsProgramsDo) {
  using Args = std::vector<std::string>;
  struct Case {
    std::string line;
    Args args;
  };
  // Blanks and tabs separate arguments, and quotes group them. Backslashes are literal unless they
  // come before a quote: in c\"d the quote is literal, and in e\\"f g" the pair gives one
  // backslash and the quote opens a group. "" inside quotes is one quote. An unclosed quote runs
  // to the end.
  const Case cases[] = {
      {"", {}},
      {"  prog  a\tb  ", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
      {"C:\\dir\\prog.exe a\\b", {"C:\\dir\\prog.exe", "a\\b"}},          // backslashes are plain...
      {"p \"a b\" c\\\"d e\\\\\"f g\"", {"p", "a b", "c\"d", "e\\f g"}},  // ...except before a quote
      {"p \"\" x", {"p", "", "x"}},
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
      {"p a;b|c>d $(e) `f`", {"p", "a;b|c>d", "$(e)", "`f`"}},  // nothing is a shell character
      {"p \"open", {"p", "open"}},
      // The second byte of 表 is 0x5C; it must not escape the quote after it.
      {"p \x95\x5C\" x\"", {"p", "\x95\x5C x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitWindowsCommandLine(c.line), c.args);
  }
}

TEST(ControlFile, OnlyAWholeKnownWordCounts) {
  struct Case {
    std::string content;
    ProgramState state;
  };
  // Blanks, the case of the letters and a trailing line end are ignored, but the word must be the
  // whole content. Anything else, and an empty file, means the program is still running.
  const Case cases[] = {
      {"", ProgramState::kRunning},
      {"resume", ProgramState::kResume},
      {" RESUME\r\n", ProgramState::kResume},
      {"end\n", ProgramState::kEnd},
      {"res", ProgramState::kRunning},
      {"endless", ProgramState::kRunning},
      {"end; rm -rf /", ProgramState::kRunning},
  };
  std::filesystem::path dir = CreatePrivateTempFolder();
  // CreatePrivateTempFolder signals failure with an empty path.
  ASSERT_FALSE(dir.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::ofstream(dir / "c.ctl", std::ios::binary) << c.content;
    EXPECT_EQ(ReadControlFile(dir / "c.ctl"), c.state);
  }
  // A missing control file also counts as still running.
  EXPECT_EQ(ReadControlFile(dir / "absent.ctl"), ProgramState::kRunning);
  RemoveFolderTree(dir);
}

// Real processes: the launcher with /bin/sh as the started program.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = CreatePrivateTempFolder();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { RemoveFolderTree(dir_); }

  // Polls until the program has said something or exited (at most a few seconds).
  ProgramState Settle(int id) {
    for (int i = 0; i < 500; ++i) {
      ProgramState s = launcher_.Poll(id);
      if (s != ProgramState::kRunning) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ProgramState::kRunning;
  }
  std::string ReadOut(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;
  ProgramLauncher launcher_;
};

TEST_F(Launcher, PassesArgumentsVerbatimInTheWorkingFolder) {
  const std::string tricky = "a;b $(touch pwned) `x` \"q\" *";
  // The arguments go straight to the program: "sh" becomes $0 and the tricky text $1. The empty
  // second argument means no control file, and dir_ is the working folder where out.txt lands.
  int id = launcher_.Start({"/bin/sh", "-c", "printf '%s' \"$1\" > out.txt", "sh", tricky}, {}, dir_);
  ASSERT_NE(id, 0);
  EXPECT_EQ(Settle(id), ProgramState::kResume);  // exited without a word
  EXPECT_EQ(ReadOut("out.txt"), tricky);
  // No file named pwned proves that nothing in the argument was run as shell text.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
  launcher_.Release(id);
}

TEST_F(Launcher, AFollowedProgramEndsOrResumesThroughItsControlFile) {
  for (const char* word : {"end", "resume"}) {
    SCOPED_TRACE(word);
    // The program says its word and then keeps running: the word alone must decide.
    int id = launcher_.Start({"/bin/sh", "-c", "printf '%s\\n' \"$1\" > \"$KESTROVAN_CONTROL\"; sleep 2", "sh", word},
                             dir_, {});
    ASSERT_NE(id, 0);
    EXPECT_EQ(Settle(id), std::string(word) == "end" ? ProgramState::kEnd : ProgramState::kResume);
    launcher_.Release(id);
  }
  // Released programs take their control files with them.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(Launcher, OnlyFollowedProgramsGetAControlFile) {
  // No control folder was given, so KESTROVAN_CONTROL is not set for the program.
  int id = launcher_.Start({"/bin/sh", "-c", "printf '%s' \"${KESTROVAN_CONTROL-unset}\" > out.txt"}, {}, dir_);
  ASSERT_NE(id, 0);
  EXPECT_EQ(Settle(id), ProgramState::kResume);
  EXPECT_EQ(ReadOut("out.txt"), "unset");
}

TEST_F(Launcher, AProgramThatCannotStartGivesNoId) {
  // A missing absolute path, a name not found in PATH and an empty argument list all return 0.
  EXPECT_EQ(launcher_.Start({"/nonexistent/program"}, dir_, {}), 0);
  EXPECT_EQ(launcher_.Start({"kestrovan-no-such-program-in-path"}, {}, {}), 0);
  EXPECT_EQ(launcher_.Start({}, {}, {}), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));             // no control file left behind
  EXPECT_EQ(launcher_.Poll(12345), ProgramState::kResume);  // unknown ids never hold a wait
}

}  // namespace
}  // namespace kv::testing
