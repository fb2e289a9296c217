// Table keywords as real scripts write them: bare, quoted, through a string alias, in any case;
// and the commands that take one.
#include "script/keyword_param.h"

#include <gtest/gtest.h>

#include "graphics/picture.h"
#include "input/menu_commands.h"
#include "support/engine_fixture.h"
#include "ui/right_menu_state.h"

namespace kv::testing {
namespace {

// A keyword is either a bare word, read up to the comma, or a string expression, which may be
// concatenated or come from a string variable. The result is lower-cased. Spaces before the comma
// are consumed, and the comma and whatever follows are left for the caller. A comma at the start
// yields an empty word without an error.
TEST(TableKeyword, ReadsBareWordsAndStringExpressions) {
  struct Case {
    const char* text;
    const char* word;
    const char* rest;
  };
  const Case cases[] = {
      {"END", "end", ""},
      {"Window_2 ,2", "window_2", ",2"},
      {"\"TextSpeed\",1", "textspeed", ",1"},
      {"\"auto\"+\"Mode\"", "automode", ""},
      {"$3,x", "savedlg", ",x"},  // $3 holds "SaveDlg"
      {",x", "", ",x"},
  };
  for (const Case& c : cases) {
    ReaderHarness h;
    // The harness is new for each case, so $3 is set again before every load.
    h.engine.vars.str[3] = "SaveDlg";
    h.Load(c.text);
    std::string word;
    // ErrorOf gives the empty string when the lambda raises no script error.
    EXPECT_EQ(ErrorOf([&] { word = ReadTableKeyword(h.engine); }), "") << c.text;
    EXPECT_EQ(word, c.word) << c.text;
    EXPECT_EQ(h.Rest(), c.rest) << c.text;
  }
}

// Each command that takes a table keyword, written bare, quoted and in other letter cases.
TEST(TableKeyword, EveryKeywordCommandTakesItBareOrQuoted) {
  struct Form {
    const char* name;
    const char* end;       // insertmenu's END
    const char* window;    // insertmenu's WINDOW
    const char* save;      // rmenu's save
    const char* lookback;  // rmenu's lookback
    const char* automode;  // systemcall's automode
    const char* alpha;     // transmode's alpha
  };
  const Form forms[] = {
      {"bare", "END", "WINDOW", "save", "LookBack", "automode", "alpha"},
      {"quoted", "\"end\"", "\"Window\"", "\"SAVE\"", "\"lookback\"", "\"AutoMode\"", "\"Alpha\""},
      {"alias", "m_end", "m_window", "m_save", "m_lookback", "m_auto", "m_alpha"},
  };
  // The stralias lines are present in every form, but only the alias form refers to them.
  for (const Form& f : forms) {
    EngineHarness h;
    h.Script(std::string("*define\nstralias m_end,\"End\"\nstralias m_window,\"window\"\n") +
             "stralias m_save,\"save\"\nstralias m_lookback,\"lookback\"\nstralias m_auto,\"automode\"\n"
             "stralias m_alpha,\"alpha\"\n" +
             "transmode " + f.alpha + "\nresetmenu\ninsertmenu \"Quit\"," + f.end + "\ninsertmenu \"Windowed\"," +
             f.window + ",2\n" + "rmenu \"s\"," + f.save + ",\"l\"," + f.lookback + "\ngame\n*start\nsystemcall " +
             f.automode + "\nend\n");
    const RunResult r = h.Run();
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << f.name << ": " << Utf8(r.message) << r.where;
    EXPECT_EQ(h.engine().pictures.default_trans_mode, trans::kAlpha) << f.name;
    const std::vector<MenuItem>& bar = h.platform().menu_bar();
    ASSERT_EQ(bar.size(), 2u) << f.name;
    // The bar is checked as Windowed first and End second, the reverse of the order of the
    // insertmenu lines.
    EXPECT_EQ(bar[0].command, menu::kWindowed) << f.name;
    EXPECT_EQ(bar[1].command, menu::kEnd) << f.name;
    const std::vector<RightMenuItem>& items = h.engine().right_menu->items;
    ASSERT_EQ(items.size(), 2u) << f.name;
    EXPECT_EQ(items[0].action, menu_action::kSave) << f.name;
    EXPECT_EQ(items[1].action, menu_action::kLookback) << f.name;
    EXPECT_TRUE(h.engine().input.auto_mode) << f.name;
  }
}

// A misspelled keyword, a missing keyword after the comma and an unknown quoted keyword all stay
// errors, each with its own command's message. The bare-or-quoted reading does not make unknown
// words acceptable.
TEST(TableKeyword, UnknownKeywordsAreStillErrors) {
  struct Case {
    const char* define;
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {"resetmenu\ninsertmenu \"x\",ENDS", "", u8"メニューカスタマイズ指定が間違っています。"},
      {"resetmenu\ninsertmenu \"x\",", "", u8"メニューカスタマイズ指定が間違っています。"},
      {"rmenu \"x\",\"saves\"", "", u8"rmenu命令へのパラメータが間違っています。"},
      {"", "systemcall \"nothing\"", u8"systemcall命令へのパラメータが間違っています。"},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.Script(std::string("*define\n") + c.define + "\ngame\n*start\n" + c.body + "\nend\n");
    const RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.define << c.body;
    EXPECT_EQ(Utf8(r.message), c.message) << c.define << c.body;
  }
}

// The string after `systemcall loaddlg` / `savedlg` is read only when a comma follows.
TEST(TableKeyword, SystemcallDialogsTakeAnOptionalString) {
  // The mov after the dialog must run, which shows the optional string was consumed only when a
  // comma followed and the rest of the line gave no syntax error.
  for (const char* line : {"systemcall loaddlg", "systemcall savedlg", "systemcall LoadDlg,\"x\""}) {
    EngineHarness h({.auto_answer = true});
    h.Script(std::string("*define\ngame\n*start\n") + line + "\nmov %0,1\nend\n");
    const RunResult r = h.Run();
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << line << ": " << Utf8(r.message) << r.where;
    EXPECT_EQ(h.Num(0), 1) << line;
  }
}

}  // namespace
}  // namespace kv::testing
