// Games read through compatibility settings: command aliases, script files of other names,
// archive extensions and library names, GBK text, and the transcript's `profile` event.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/kva_format.h"
#include "archive/lzss.h"
#include "archive/pack.h"
#include "common/charset.h"
#include "graphics/font_source.h"
#include "host/game_files.h"
#include "script/loader.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// Runs games through EngineHarness with a CompatSettings profile and checks what the run leaves
// behind: its outcome, numeric and string variables, shown texts, transcript events and the last
// frame. Each test builds its own harness, so no settings carry over between cases. Gbk turns the
// UTF-8 literals written here into GBK bytes, both for script text and for expected variable
// contents.
std::string Gbk(std::string_view utf8) { return FromUtf8(TextEncoding::kGbk, utf8); }

// The title and report are converted to UTF-8 so that a failing run shows readable text.
void ExpectEnded(const RunResult& r) {
  EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.title) << ": " << Utf8(r.report);
}

// Every setting in the profile appears in the JSON; encoding still reads shift_jis because the
// profile leaves it unset.
TEST(ProfileEvent, ComesRightAfterTheTitleWithTheSettingsInForce) {
  CompatSettings c;
  c.profile_files = {"/games/x/kestrovan.toml"};
  c.command_aliases = {{"setnum", "mov"}};
  c.script_files = {{"game.dat", ScriptFileForm::kScrambled}};
  c.archive_extensions = {"xyz"};
  c.library_aliases = {{"foo.dll", "kvanunarc.dll"}};
  c.lenient = true;
  c.save_folder = "saves";
  EngineHarness h;
  h.Compat(c).Script("*define\ncaption \"T\"\ngame\n*start\nend\n");
  ExpectEnded(h.Run());
  const auto names = h.EventNames();
  const auto title = std::find(names.begin(), names.end(), "title");
  ASSERT_NE(title, names.end());
  ASSERT_NE(title + 1, names.end());
  EXPECT_EQ(*(title + 1), "profile");
  EXPECT_EQ(h.EventCount("profile"), 1);
  EXPECT_EQ(h.EventJson("profile"),
            "{\"event\":\"profile\",\"t\":0,\"files\":[\"/games/x/kestrovan.toml\"],\"encoding\":\"shift_jis\","
            "\"lenient\":true,\"single_byte_text\":false,\"save_folder\":\"saves\",\"commands\":[\"setnum=mov\"],"
            "\"scripts\":[\"game.dat:scrambled\"],\"archive_extensions\":[\"xyz\"],"
            "\"libraries\":[\"foo.dll=kvanunarc.dll\"]}");
}

// The profile event still comes exactly once without a caption, and files is empty when no profile
// file was named.
TEST(ProfileEvent, AGameWithoutACaptionGetsItAtTheEndOfTheDefineBlock) {
  EngineHarness h;
  h.Script("*define\ngame\n*start\nend\n");
  ExpectEnded(h.Run());
  EXPECT_EQ(h.EventCount("profile"), 1);
  EXPECT_EQ(h.EventField("profile", "encoding"), "shift_jis");
  EXPECT_EQ(h.EventField("profile", "files"), "");
}

// setnum2 reaches mov through setnum, SetNum2 matches despite its case, and the alias also works
// inside a defsub body.
TEST(CommandAliases, RunTheBuiltInTheyNameAfterTheGamesOwnCommands) {
  CompatSettings c;
  c.command_aliases = {{"setnum", "mov"}, {"setnum2", "setnum"}};
  EngineHarness h;
  h.Compat(c).Script(
      "*define\ndefsub mine\ngame\n*start\nsetnum %0,5\nSetNum2 %1,6\n_setnum %2,7\nmine\nend\n"
      "*mine\nsetnum %3,8\nreturn\n");
  ExpectEnded(h.Run());
  EXPECT_EQ(h.Num(0), 5);
  EXPECT_EQ(h.Num(1), 6);  // through another alias
  EXPECT_EQ(h.Num(2), 7);  // "_" asks for the built-in, and an alias is one
  EXPECT_EQ(h.Num(3), 8);
}

// The defsub body sets %3 to 9, which shows it ran instead of the alias.
TEST(CommandAliases, TheGamesOwnDefsubOfTheSameNameComesFirst) {
  CompatSettings c;
  c.command_aliases = {{"setnum", "mov"}};
  EngineHarness h;
  h.Compat(c).Script("*define\ndefsub setnum\ngame\n*start\nsetnum\nend\n*setnum\nmov %3,9\nreturn\n");
  ExpectEnded(h.Run());
  EXPECT_EQ(h.Num(3), 9);
}

TEST(CommandAliases, WithoutTheProfileTheSpellingIsUnknown) {
  EngineHarness h;
  h.Script("*define\ngame\n*start\nsetnum %0,5\nend\n");
  EXPECT_EQ(h.Run().outcome, EngineOutcome::kScriptError);
}

TEST(ScriptFileAliases, BothFormsLoadAndErrorsNameTheFile) {
  struct Case {
    ScriptFileForm form;
    const char* file;
  };
  for (const Case& c : {Case{ScriptFileForm::kScrambled, "game.dat"}, Case{ScriptFileForm::kPlain, "Game.TXT"}}) {
    std::string script = "*define\ngame\n*start\nmov %0,42\nnosuchcommand\n";
    if (c.form == ScriptFileForm::kScrambled) {
      ScrambleBytes(script, kScrambleKeyDat);
    } else {
      script = "*define\r\ngame\r\n*start\r\nmov %0,42\r\nnosuchcommand\r\n\x1a";  // read in text mode
    }
    CompatSettings compat;
    compat.script_files = {{"missing.dat", ScriptFileForm::kScrambled}, {c.file, c.form}};
    EngineHarness h;
    h.Compat(compat).RawFile(c.file, script);
    const RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.file;
    EXPECT_EQ(h.Num(0), 42) << c.file << Utf8(r.report);
    EXPECT_NE(Utf8(r.report).find(std::string(c.file) + " line:5"), std::string::npos) << Utf8(r.report);
  }
}

// 0.txt and game.txt set different values, so %0 being 1 shows which file was loaded.
TEST(ScriptFileAliases, TheUsualScriptFilesComeFirst) {
  CompatSettings compat;
  compat.script_files = {{"game.txt", ScriptFileForm::kPlain}};
  EngineHarness h;
  h.Compat(compat).File("0.txt", "*define\ngame\n*start\nmov %0,1\nend\n");
  h.File("game.txt", "*define\ngame\n*start\nmov %0,2\nend\n");
  ExpectEnded(h.Run());
  EXPECT_EQ(h.Num(0), 1);
}

// One LZSS entry (archived pictures must be compressed).
std::string Kva(const std::string& name, const std::string& data) {
  // The original size is stored next to the LZSS bytes, and a failed build prints its error before
  // the empty result is returned.
  std::vector<uint8_t> out;
  std::string error;
  const std::vector<uint8_t> raw(data.begin(), data.end());
  const std::vector<KvaEntryToWrite> entries = {
      {name, Compression::kLzss, LzssEncode(raw), static_cast<uint32_t>(data.size())}};
  EXPECT_TRUE(BuildKva(entries, 0, out, error)) << error;
  return std::string(out.begin(), out.end());
}

// arc.kva holds only other.txt, so the picture exists only in arc1.XYZ; the upper-case extension
// still matches the lower-case xyz in the profile.
TEST(ArchiveExtensions, APictureOnlyInArcXyzIsShownWhenTheProfileAddsXyz) {
  const std::string picture = Bmp24(640, 480, [](int, int) { return 0x3366CCu; });
  for (bool with_profile : {true, false}) {
    CompatSettings compat;
    if (with_profile) compat.archive_extensions = {"xyz"};
    EngineHarness h;
    h.Compat(compat).RawFile("arc.kva", Kva("other.txt", "x")).RawFile("arc1.XYZ", Kva("bg\\sky.bmp", picture));
    h.Script("*define\nkva\ngame\n*start\nbg \"bg\\sky.bmp\",1\nend\n");
    const RunResult r = h.Run();
    if (with_profile) {
      ExpectEnded(r);
      EXPECT_EQ(FramePixel(h.platform().LastFrame(), 10, 10), 0x3366CCu);
    } else {
      EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);  // the picture is nowhere else
    }
  }
}

// The profile names differ in case from the script's plugins\Foo.DLL, so matching ignores case.
// Without the alias the run still ends, and $0 keeps "kept" because readfile leaves it unchanged.
TEST(LibraryAliases, AnotherNameForTheSimpleArchiveReader) {
  auto simple = BuildSimpleArchive({{"note.txt", "from the pack"}});
  for (bool with_profile : {true, false}) {
    CompatSettings compat;
    if (with_profile) compat.library_aliases = {{"foo.dll", "KvanUnarc.dll"}};
    EngineHarness h;
    h.Compat(compat).RawFile("pack.dat", std::string(simple.begin(), simple.end()));
    h.Script(
        "*define\narc \"pack.dat|plugins\\Foo.DLL\"\ngame\n*start\nmov $0,\"kept\"\nreadfile $0,\"note.txt\"\nend\n");
    ExpectEnded(h.Run());
    EXPECT_EQ(h.Str(0), with_profile ? "from the pack" : "kept");
  }
}

// 獲 is AB 40 and 甛 is AE 5C in GBK: read as Shift_JIS, their second bytes would be a click
// wait and a page wait.
TEST(GbkGames, TextSelectionsStringsAndFileNamesUseGbkCharacters) {
  // auto_answer takes the first option, so control goes to *one. "数据獲" is three two-byte
  // characters, so len gives 6, and mid from byte 2 for 2 bytes gives 据.
  CompatSettings compat;
  compat.encoding = TextEncoding::kGbk;
  HeadlessOptions options;
  options.auto_answer = true;
  EngineHarness h(options);
  h.Compat(compat).RawFile("0.txt", Gbk("*define\ncaption \"中文\"\ngame\n*start\n"
                                        "你好獲甛。\\\n"
                                        "select \"选项一\",*one,\"选项二\",*two\n"
                                        "*one\nmov $1,\"数据獲\"\nlen %1,$1\nmid $2,$1,2,2\n"
                                        "readfile $3,\"资料\\说明.txt\"\nend\n*two\nend\n"));
  // The script asks for 资料\说明.txt with a backslash, and it must reach this file stored under a
  // slash-separated UTF-8 name.
  h.RawFile("资料/说明.txt", Gbk("说明"));  // stored under a UTF-8 name
  ExpectEnded(h.Run());
  EXPECT_EQ(h.Texts(), std::vector<std::string>{"你好獲甛。\\"});
  EXPECT_EQ(h.EventField("title", "title"), "中文");
  EXPECT_EQ(h.EventField("select", "options"), "选项一\n选项二");
  EXPECT_EQ(h.EventField("selected", "text"), "选项一");
  EXPECT_EQ(h.EventField("profile", "encoding"), "gbk");
  EXPECT_EQ(h.Num(1), 6);
  EXPECT_EQ(ToUtf8(TextEncoding::kGbk, h.engine().vars.str[2]), "据");
  EXPECT_EQ(ToUtf8(TextEncoding::kGbk, h.engine().vars.str[3]), "说明");
}

// Two clicks move past both pages, and the two wheel steps then raise two backlog events, the
// later page first; each must come back whole, trail bytes included.
TEST(GbkGames, TheBacklogKeepsGbkPagesWhole) {
  CompatSettings compat;
  compat.encoding = TextEncoding::kGbk;
  HeadlessOptions options;
  options.auto_answer = true;
  EngineHarness h(options);
  h.Compat(compat)
      .RawFile("0.txt", Gbk("*define\ngame\n*start\ntextspeed 0\n一页獲\\\n二页甛\\\n今@\nend\n"))
      .Input("wait 50\nclick\nwait 50\nclick\nwait 100\nwheel 1\nwait 50\nwheel 1\nwait 100\nclick");
  ExpectEnded(h.Run());
  EXPECT_EQ(h.EventField("backlog", "text", 0), "二页甛");
  EXPECT_EQ(h.EventField("backlog", "text", 1), "一页獲");
}

// The glyph is rendered at 24 by 24 into a 72 by 72 grey buffer; more than 50 fully covered pixels
// shows that a character was drawn.
TEST(GbkGames, TheGlyphSourceDrawsSimplifiedChineseWithAChineseFace) {
  auto source = MakeFreeTypeGlyphSource(TextEncoding::kGbk);
  const GlyphFont font{"", 24, 24, false, false};
  std::vector<uint8_t> pixels(72 * 72, 0);
  const GreyImage image{72, 72, pixels.data()};
  const std::string men = Gbk("们");  // not in the Japanese character set
  source->Render(font, static_cast<uint8_t>(men[0]), static_cast<uint8_t>(men[1]), image);
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 255), 50);
}

// The trail byte 5C of 甛 is a backslash in ASCII, so the GBK-aware split must not cut the name
// there.
TEST(GbkGames, FileNamesKeepATrailByteOf5CInsideTheirCharacter) {
  const std::string name = Gbk("甛\\a.txt");
  auto gbk_parts = SplitScriptPath(name, TextEncoding::kGbk);
  ASSERT_TRUE(gbk_parts.has_value());
  EXPECT_EQ(*gbk_parts, (std::vector<std::string>{Gbk("甛"), "a.txt"}));
}

// A lone lead byte becomes U+FFFD (EF BF BD), and an emoji outside GBK becomes "?". Taking a
// 3-byte prefix of "你好" gives 2 so that no character is cut in half. AsciiLower lowers A and B and
// leaves the GBK character's bytes unchanged.
TEST(Charsets, GbkConvertsBothWaysAndNamesItsLeadBytes) {
  EXPECT_EQ(ToUtf8(TextEncoding::kGbk, Gbk("汉字 ABC 獲甛")), "汉字 ABC 獲甛");
  EXPECT_EQ(Gbk("中"), "\xD6\xD0");
  EXPECT_EQ(ToUtf8(TextEncoding::kGbk, "\xD6"), "\xEF\xBF\xBD");  // a lone lead byte
  EXPECT_EQ(FromUtf8(TextEncoding::kGbk, "ア"), Gbk("ア"));       // GBK has the katakana too
  EXPECT_EQ(FromUtf8(TextEncoding::kGbk, "\xF0\x9F\x98\x80"), "?");
  EXPECT_TRUE(IsLeadByte(TextEncoding::kGbk, uint8_t{0xAB}));
  EXPECT_FALSE(IsLeadByte(TextEncoding::kShiftJis, uint8_t{0xAB}));
  EXPECT_EQ(PrefixLength(TextEncoding::kGbk, Gbk("你好"), 3), 2u);
  EXPECT_EQ(AsciiLower(TextEncoding::kGbk, "A" + Gbk("獲") + "B"), "a" + Gbk("獲") + "b");
}

}  // namespace
}  // namespace kv::testing
