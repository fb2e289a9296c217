// The files that outlive a game: global variables, read marks, environment, logs, config.txt.
#include "persist/global_files.h"

#include <gtest/gtest.h>

#include <string>

#include "persist/byte_io.h"
#include "persist/persist_state.h"
#include "script/file_name_set.h"
#include "sound/media_state.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

int32_t Num(EngineHarness& h, int n) { return h.engine().vars.num[static_cast<size_t>(n)]; }

// Runs a game whose folder starts with the files `carried` from an earlier run.
RunResult RunWith(EngineHarness& h, const std::map<std::string, std::string>& carried, const std::string& script,
                  const std::string& input = "") {
  for (const auto& [name, bytes] : carried) {
    if (name != "0.txt") h.RawFile(name, bytes);
  }
  h.Script(script);
  if (!input.empty()) h.Input(input);
  return h.Run();
}

TEST(GlobalVariables, SurviveARestartOfTheProcess) {
  EngineHarness first;
  RunResult r = RunWith(first, {}, "*define\nglobalon\ngame\n*start\nmov %250,42:mov $4095,\"last\":mov %1,9\nend\n");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  const std::string file = first.FolderFile("gloval.sav");
  // 3896 records: each an integer and a string.
  ByteReader reader(file);
  int records = 0;
  while (!reader.AtEnd()) {
    reader.Int();
    reader.Str();
    ++records;
  }
  EXPECT_EQ(records, 3896);

  EngineHarness second;
  r = RunWith(second, first.folder().files(), "*define\ngame\n*start\nend\n");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(second, 250), 42);
  EXPECT_EQ(second.engine().vars.str[4095], "last");
  EXPECT_EQ(Num(second, 1), 0);
}

// A game left on its title screen still has its global variables on disk if it never ends.
TEST(GlobalVariables, WrittenDuringALongButtonWait) {
  EngineHarness h;
  const RunResult r = RunWith(h, {}, "*define\nglobalon\ngame\n*start\nmov %250,42\nbtnwait %0\nend\n", "wait 1500\n");
  ASSERT_EQ(r.outcome, EngineOutcome::kStalled);
  ASSERT_FALSE(h.FolderFile("gloval.sav").empty());
  EngineHarness next;
  ASSERT_EQ(RunWith(next, h.folder().files(), "*define\nglobalon\ngame\n*start\nend\n").outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(next, 250), 42);
}

TEST(GlobalVariables, NotWrittenWithoutGlobalon) {
  EngineHarness h;
  ASSERT_EQ(RunWith(h, {}, "*define\ngame\n*start\nmov %250,42\nend\n").outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.folder().files().count("gloval.sav"), 0u);
}

TEST(GlobalVariables, TheBorderInForceDecidesWhereRecordsStart) {
  EngineHarness h;
  h.Script("*define\ngame\n*start\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  Engine& e = h.engine();
  e.vars.num[200] = 77;
  const std::string file = EncodeGlobals(e);
  e.vars.global_border = 300;
  DecodeGlobals(e, file);
  EXPECT_EQ(e.vars.num[300], 77);
}

// Read marks written at the end of one run make skip mode stop at unread text in the next. The
// same script serves both runs: a global counter ends the first run before the last line.
TEST(ReadMarks, SkipStopsAtTextNotReadInAnEarlierRun) {
  const std::string script =
      "*define\nglobalon\ngame\n*start\nkidokuskip\ntextspeed 0\nadd %300,1\n"
      "あ@\nい@\nう@\nif %300 = 1 end\nえ@\nend\n";
  HeadlessOptions auto_options;
  auto_options.auto_answer = true;
  EngineHarness reader(auto_options);
  ASSERT_EQ(RunWith(reader, {}, script).outcome, EngineOutcome::kEnded);
  ASSERT_FALSE(reader.FolderFile("kidoku.dat").empty());
  EXPECT_EQ(reader.Texts().back(), "う@");

  // The second run skips from the first wait: through the read lines, stopping at the new one.
  EngineHarness again;
  RunResult r = RunWith(again, reader.folder().files(), script, "wait 100\nkey n\n");
  EXPECT_EQ(r.outcome, EngineOutcome::kStalled);
  EXPECT_EQ(again.Texts().back(), "え@");

  // Without the read marks nothing here has been read: skip mode does not even start.
  auto without_marks = reader.folder().files();
  without_marks.erase("kidoku.dat");
  EngineHarness fresh;
  r = RunWith(fresh, without_marks, script, "wait 100\nkey n\n");
  EXPECT_EQ(r.outcome, EngineOutcome::kStalled);
  EXPECT_EQ(fresh.Texts().back(), "あ@");
}

TEST(ReadMarks, AShortFileFillsOnlyItsBytes) {
  EngineHarness h;
  h.RawFile("kidoku.dat", std::string("\xff\x01", 2));
  h.Script("*define\ngame\n*start\nkidokuskip\nend\n" + std::string(100, ';') + "\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  const auto& marks = h.engine().exec.read_marks;
  ASSERT_EQ(marks.size(), static_cast<size_t>(h.engine().script.length) / 8);
  EXPECT_EQ(marks[1] & 1, 1);
  EXPECT_EQ(marks[5], 0);
}

TEST(Logs, EntriesSurviveEncoding) {
  FileNameSet log;
  log.Add("ab");
  log.Add("");
  const std::string file = EncodeLog(log);
  EXPECT_EQ(file.substr(0, 2), "2\n");
  EXPECT_EQ(file.find('"', 3), 5u) << "the stored bytes of an entry never hold a quote";
  EXPECT_EQ(DecodeLog(file), (std::vector<std::string>{"AB", ""}));
  // A count that lies stops at the end of the file.
  EXPECT_EQ(DecodeLog("2000000000\n\"" + std::string(1, 'a' ^ kLogKey) + "\"").size(), 2u);
  EXPECT_TRUE(DecodeLog("-5\n").empty());
}

TEST(Logs, FeedFchkAndLchkInTheNextRun) {
  EngineHarness first;
  ASSERT_EQ(RunWith(first, {}, "*define\nlabellog\ngame\n*start\ngoto *seen\n*seen\nend\n*unseen\nend\n").outcome,
            EngineOutcome::kEnded);
  ASSERT_FALSE(first.FolderFile("Kvanllog.dat").empty());
  const std::string check =
      "*define\nlabellog\ngame\n*start\n"
      "if lchk *seen mov %1,1\nif lchk *unseen mov %2,1\nend\n*seen\nend\n*unseen\nend\n";
  EngineHarness second;
  ASSERT_EQ(RunWith(second, first.folder().files(), check).outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(second, 1), 1);
  EXPECT_EQ(Num(second, 2), 0);
  EngineHarness without;
  ASSERT_EQ(RunWith(without, {}, check).outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(without, 1), 0);
}

TEST(Logs, FileLogFeedsFchk) {
  FileNameSet log;
  log.Add("img\\a.bmp");
  EngineHarness h;
  h.RawFile("Kvanflog.dat", EncodeLog(log));
  ASSERT_EQ(RunWith(h, {}, "*define\nfilelog\ngame\n*start\nif fchk \"IMG/A.BMP\" mov %1,1\nend\n").outcome,
            EngineOutcome::kEnded);
  EXPECT_EQ(Num(h, 1), 1);
}

TEST(Environment, SettingsComeBackInTheNextRun) {
  EngineHarness first;
  ASSERT_EQ(RunWith(first, {}, "*define\nkidokumode 0\nautomode_time 0\nsavedir \"sv\"\ngame\n*start\nwait 500\nend\n",
                    "menu 40018\nmenu 40016\nmenu 40007\n")
                .outcome,
            EngineOutcome::kEnded);
  const std::string env = first.FolderFile("envdata");
  ByteReader r(env);
  EXPECT_EQ(r.Int(), 0);  // windowed
  EXPECT_EQ(r.Int(), 0);  // sound off
  EXPECT_EQ(r.Int(), 2);  // fast
  EXPECT_EQ(r.Int(), 1);  // page at once
  EXPECT_EQ(Utf8(r.Str()), "ＭＳ ゴシック");
  EXPECT_EQ(r.Int(), 1);      // CD on
  EXPECT_EQ(r.Str(), "");     // CD drive
  r.Int(), r.Int(), r.Int();  // attenuations
  EXPECT_EQ(r.Int(), 0);      // read-mark mode
  EXPECT_EQ(r.Int(), 0);      // ducking
  EXPECT_EQ(r.Str(), "sv");
  EXPECT_EQ(r.Int(), 99999);  // an auto-mode time of 0

  EngineHarness second;
  ASSERT_EQ(RunWith(second, first.folder().files(), "*define\nautomode_time 500\ngame\n*start\nend\n").outcome,
            EngineOutcome::kEnded);
  Engine& e = second.engine();
  EXPECT_FALSE(e.host.sound_on);
  EXPECT_EQ(e.text.menu_speed_index, 2);
  EXPECT_TRUE(e.text.click_page_mode);
  EXPECT_FALSE(e.host.read_skip);
  EXPECT_EQ(e.waits.auto_time, 0);
  EXPECT_EQ(e.persist->save_folder, "sv");
}

TEST(ConfigFile, OnlyALineStartingWithCdfadeoffCounts) {
  struct Case {
    const char* text;
    bool off;
  };
  for (const Case& c : {Case{"cdfadeoffnow\n", true}, Case{" cdfadeoff\n", false}, Case{"x\ncdfadeoff", true}}) {
    EngineHarness h;
    h.File("config.txt", c.text);
    ASSERT_EQ(RunWith(h, {}, "*define\ngame\n*start\nend\n").outcome, EngineOutcome::kEnded);
    EXPECT_EQ(h.engine().media->cd_fade_off, c.off) << c.text;
  }
}

}  // namespace
}  // namespace kv::testing
