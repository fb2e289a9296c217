// File utilities: readfile, fileexist, filecreate, fileremove, getreg, getini, chkdbg.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

// Places the body between the define/start header and a closing end. It flags any outcome other
// than a clean end, but still returns the message so the caller's own checks run.
std::string RunGame(EngineHarness& h, const std::string& body) {
  h.Script("*define\ngame\n*start\n" + body + "\nend\n");
  RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  return Utf8(r.message);
}

// Reads variable slots directly from the engine by index. Str converts to UTF-8 so the result can
// be compared with literals.
std::string Str(EngineHarness& h, int n) { return Utf8(h.engine().vars.str[static_cast<size_t>(n)]); }
int32_t Num(EngineHarness& h, int n) { return h.engine().vars.num[static_cast<size_t>(n)]; }

// The file is stored as "Data/Note.txt" and read as "data\NOTE.TXT", so the lookup ignores case
// and treats backslash as the folder separator. The CR LF inside the text is kept as it is.
TEST(ReadFile, ReadsTheWholeFileByItsWindowsNameUpToANul) {
  EngineHarness h;
  h.File("Data/Note.txt", "一行目\r\n二行目");
  // The five bytes hold a NUL at index 2, so readfile keeps only the two bytes before it: "ab".
  h.RawFile("bin.dat", std::string("ab\0cd", 5));
  RunGame(h, "readfile $0,\"data\\NOTE.TXT\"\nreadfile $1,\"bin.dat\"");
  EXPECT_EQ(Str(h, 0), "一行目\r\n二行目");
  EXPECT_EQ(Str(h, 1), "ab");
}

// All three reads target $0. Only the first one succeeds, so any later write would replace "kept".
TEST(ReadFile, AMissingOrRefusedFileLeavesTheVariableAlone) {
  EngineHarness h;
  h.File("a.txt", "kept");
  // "sub\..\a.txt" would reach a.txt, but names that climb are refused outright.
  RunGame(h, "readfile $0,\"a.txt\"\nreadfile $0,\"missing.txt\"\nreadfile $0,\"sub\\..\\a.txt\"");
  EXPECT_EQ(Str(h, 0), "kept");
}

// The type check on the first argument fails before the missing file is ever looked up.
TEST(ReadFile, FirstParameterMustBeAStringVariable) {
  EngineHarness h;
  h.Script("*define\ngame\n*start\nreadfile %0,\"a.txt\"\nend\n");
  RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(r.title), "構文エラー");
  EXPECT_EQ(Utf8(r.message), "readfileの第一引数は文字変数です。");
}

// fileexist writes 1 or 0. Only the first lookup matches, since it differs from the stored name in
// letter case alone.
TEST(FileExist, ReportsLooseFilesWithoutRegardToCase) {
  EngineHarness h;
  h.File("img/Title.JPG", "x");
  RunGame(h,
          "fileexist %0,\"IMG\\title.jpg\"\n"
          "fileexist %1,\"img\\other.jpg\"\n"
          "fileexist %2,\"img\"\n"                 // a folder is not a file
          "fileexist %3,\"C:\\img\\Title.JPG\"\n"  // absolute: refused
          "fileexist %4,\"x\\..\\img\\Title.JPG\"");
  EXPECT_EQ(Num(h, 0), 1);
  EXPECT_EQ(Num(h, 1), 0);
  EXPECT_EQ(Num(h, 2), 0);
  EXPECT_EQ(Num(h, 3), 0);
  EXPECT_EQ(Num(h, 4), 0);
}

// The wrong-type error for fileexist carries a different title from the one readfile uses.
TEST(FileExist, WrongFirstParameterIsReportedUnderTheTitleError) {
  EngineHarness h;
  h.Script("*define\ngame\n*start\nfileexist $0,\"a\"\nend\n");
  RunResult r = h.Run();
  EXPECT_EQ(Utf8(r.title), "エラー");
  EXPECT_EQ(Utf8(r.message), "fileexistの第一引数は数字変数です。");
}

// filecreate on an existing file empties it rather than failing. A removal that fails leaves the
// run going to its end. The climbing name is refused, so nothing named "outside" is ever stored.
TEST(FileCreateRemove, CreateEmptiesAndRemoveDeletes) {
  EngineHarness h;
  h.File("flag.txt", "old contents");
  RunGame(h,
          "filecreate \"flag.txt\"\nreadfile $0,\"flag.txt\"\n"
          "filecreate \"new.txt\"\nfileexist %0,\"NEW.TXT\"\n"
          "fileremove \"new.txt\"\nfileexist %1,\"new.txt\"\n"
          "fileremove \"never.txt\"\n"  // failure is ignored
          "filecreate \"..\\outside.txt\"");
  EXPECT_EQ(Str(h, 0), "");
  EXPECT_EQ(Num(h, 0), 1);
  EXPECT_EQ(Num(h, 1), 0);
  ASSERT_TRUE(h.folder().files().count("flag.txt"));
  EXPECT_EQ(h.folder().files().at("flag.txt"), "");
  EXPECT_FALSE(h.folder().files().count("new.txt"));
  // Every stored path is checked, so an "outside" file stored under any folder would fail the
  // test.
  for (const auto& [path, data] : h.folder().files()) EXPECT_EQ(path.find("outside"), std::string::npos) << path;
}

// A read-only game folder with the engine's own files elsewhere: the game still sees them.
TEST(FileCommands, FilesTheGameWroteAreFoundInTheWritableFolder) {
  // The script reaches the writable folder only through the third constructor argument. The game
  // folder holds just 0.txt and refuses writes.
  HeadlessPlatform platform;
  MemoryFileSystem game, writable;
  game.Put("0.txt", Sjis("*define\ngame\n*start\n"
                         "filecreate \"made.txt\"\nfileexist %0,\"made.txt\"\n"
                         "csvopen \"rec.csv\",\"w\"\ncsvwrite 5,\"五\"\ncsvclose\n"
                         "readfile $0,\"rec.csv\"\n"
                         "fileremove \"0.txt\"\nfileexist %1,\"0.txt\"\nend\n"));
  // Set after Put, so 0.txt is already in place while every write the script makes must go
  // elsewhere.
  game.SetWritable(false);
  Engine e(platform, game, &writable);
  // made.txt and rec.csv land in the writable folder. Lookups by fileexist and readfile still find
  // them there, and the csvwrite line comes back as "5,五".
  RunResult r = RunEngine(e);
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(e.vars.num[0], 1);
  EXPECT_EQ(Utf8(e.vars.str[0]), "5,五");
  EXPECT_EQ(e.vars.num[1], 1);  // the game's own files are not the engine's to remove
  EXPECT_TRUE(writable.files().count("made.txt"));
  EXPECT_TRUE(game.files().count("0.txt"));
}

// Runs once without the marker file and once with it. chkdbg writes 0 or 1 into %7 to match.
TEST(ChkDbg, ReportsTheMarkerFile) {
  for (bool present : {false, true}) {
    EngineHarness h;
    if (present) h.File("58207493", "");
    RunGame(h, "chkdbg %7");
    EXPECT_EQ(Num(h, 7), present ? 1 : 0);
  }
}

// File, section and key names match without regard to case, and spaces around a key, a value and a
// section name are trimmed. A value in matching double or single quotes loses its quotes but keeps
// the inner spaces, while an unbalanced quote stays. The first Width wins, and a later section of
// the same name is never read. A key before any section is not found, even with an empty section
// name.
TEST(GetIni, ReadsValuesTheWayTheProfileReaderDoes) {
  EngineHarness h;
  h.File("Game.ini",
         "; settings\r\n"
         "orphan=before any section\r\n"
         "[Screen]\r\n"
         "  Width =  800  \r\n"
         "Title=\"  quoted  \"\r\n"
         "Name='single'\r\n"
         "Odd=\"unbalanced\r\n"
         "Width=second one loses\r\n"
         "[ 日本語 ]\r\n"
         "名前=値\r\n"
         "[screen]\r\n"
         "Extra=later section of the same name\r\n");
  RunGame(h,
          "getini $0,\"game.INI\",\"SCREEN\",\"width\"\n"
          "getini $1,\"game.ini\",\"Screen\",\"Title\"\n"
          "getini $2,\"game.ini\",\"Screen\",\"Name\"\n"
          "getini $3,\"game.ini\",\"Screen\",\"Odd\"\n"
          "getini $4,\"game.ini\",\"日本語\",\"名前\"\n"
          "getini $5,\"game.ini\",\"\",\"orphan\"\n"
          "getini $6,\"game.ini\",\"Screen\",\"Extra\"\n"
          "getini $7,\"game.ini\",\"Screen\",\"Missing\"\n"
          "getini $8,\"absent.ini\",\"Screen\",\"Width\"");
  EXPECT_EQ(Str(h, 0), "800");
  EXPECT_EQ(Str(h, 1), "  quoted  ");
  EXPECT_EQ(Str(h, 2), "single");
  EXPECT_EQ(Str(h, 3), "\"unbalanced");
  EXPECT_EQ(Str(h, 4), "値");
  EXPECT_EQ(Str(h, 5), "");
  EXPECT_EQ(Str(h, 6), "");  // only the first section of a name is read
  EXPECT_EQ(Str(h, 7), "");
  EXPECT_EQ(Str(h, 8), "");
}

// $0 first receives "v" and is then overwritten with empty by the missing key. In long.ini the
// two-byte character would end at byte 256, so it is dropped whole and the value stops at the 254
// x's. The UTF-8 file with a byte-order mark is decoded to the same text. "$0+3" computes slot 3.
TEST(GetIni, OverwritesWithEmptyCutsLongValuesAndReadsUtf8Files) {
  EngineHarness h;
  h.File("a.ini", "[s]\nk=v\n");
  // 254 ASCII bytes and a double-byte character: the character would end at byte 256.
  h.File("long.ini", "[s]\nk=" + std::string(254, 'x') + "字\n");
  h.RawFile("conf/u.ini", "\xEF\xBB\xBF[s]\nk=日本\n");
  RunGame(h,
          "getini $0,\"a.ini\",\"s\",\"k\"\ngetini $0,\"a.ini\",\"s\",\"none\"\n"
          "getini $1,\"long.ini\",\"s\",\"k\"\n"
          "getini $2,\"conf\\u.ini\",\"s\",\"k\"\n"
          "getini $0+3,\"a.ini\",\"s\",\"k\"");  // the variable number is an expression
  EXPECT_EQ(Str(h, 0), "");
  EXPECT_EQ(Str(h, 1), std::string(254, 'x'));
  EXPECT_EQ(Str(h, 2), "日本");
  EXPECT_EQ(Str(h, 3), "v");
}

// The key path matches with or without the HKEY_CURRENT_USER prefix and regardless of case.
// Forward slashes, a trailing separator and a doubled backslash all resolve to the same key. An
// empty value name reads the @ entry, and escaped backslashes in quoted values are unescaped. A
// dword is not text, so it gives empty. An unquoted name and value are trimmed.
TEST(GetReg, ReadsTheGamesRegistryFile) {
  EngineHarness h;
  h.File("registry.ini",
         "REGEDIT4\r\n"
         "\r\n"
         "[HKEY_CURRENT_USER\\Software\\Maker\\Game]\r\n"
         "\"InstallPath\"=\"C:\\\\Games\\\\Game\"\r\n"
         "@=\"unnamed\"\r\n"
         "\"Count\"=dword:00000010\r\n"
         "Plain = just text \r\n"
         "\r\n"
         "[Software\\Maker\\Other]\r\n"
         "\"Name\"=\"表示\"\r\n");
  RunGame(h,
          "getreg $0,\"Software\\Maker\\Game\",\"installpath\"\n"
          "getreg $1,\"software/maker/game/\",\"\"\n"
          "getreg $2,\"Software\\Maker\\Game\",\"Count\"\n"
          "getreg $3,\"Software\\\\Maker\\Game\",\"Plain\"\n"
          "getreg $4,\"Software\\Maker\\Other\",\"Name\"\n"
          "getreg $5,\"Software\\Maker\",\"Name\"\n"
          "getreg $6,\"Software\\Maker\\Other\",\"Missing\"");
  EXPECT_EQ(Str(h, 0), "C:\\Games\\Game");
  EXPECT_EQ(Str(h, 1), "unnamed");
  EXPECT_EQ(Str(h, 2), "");  // not a text value
  EXPECT_EQ(Str(h, 3), "just text");
  EXPECT_EQ(Str(h, 4), "表示");
  EXPECT_EQ(Str(h, 5), "");  // a parent key holds nothing of its children
  EXPECT_EQ(Str(h, 6), "");
}

// $0 is filled from x.txt first, so finding it empty afterwards shows that getreg overwrote it.
TEST(GetReg, WithoutARegistryFileEveryValueIsEmpty) {
  EngineHarness h;
  h.File("x.txt", "something");
  RunGame(h, "readfile $0,\"x.txt\"\ngetreg $0,\"Software\\A\",\"B\"");
  EXPECT_EQ(Str(h, 0), "");
}

// Both commands give the same message pattern, with the command's own name in front.
TEST(GetRegGetIni, FirstParameterMustBeAStringVariable) {
  for (const char* command : {"getreg", "getini"}) {
    EngineHarness h;
    h.Script(std::string("*define\ngame\n*start\n") + command + " %0,\"a\",\"b\",\"c\"\nend\n");
    RunResult r = h.Run();
    EXPECT_EQ(Utf8(r.title), "構文エラー");
    EXPECT_EQ(Utf8(r.message), std::string(command) + "の第一引数は文字変数です。");
  }
}

}  // namespace
}  // namespace kv::testing
