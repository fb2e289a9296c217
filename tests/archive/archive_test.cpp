// Archives in running games: the archive commands, lookup before the game (scan) and during
// it (index), archive order and folders, leading bytes, damaged indexes, simple archives of
// `arc`, ExtractResource, KVAGetFile, and packed archives loading back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/bmp24.h"
#include "archive/kva_format.h"
#include "archive/lzss.h"
#include "archive/pack.h"
#include "resources/resource_lookup.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

KvaEntryToWrite Stored(const std::string& name, const std::string& data) {
  return {name, Compression::kStored, std::vector<uint8_t>(data.begin(), data.end()),
          static_cast<uint32_t>(data.size())};
}

KvaEntryToWrite Lzss(const std::string& name, const std::string& data) {
  std::vector<uint8_t> raw(data.begin(), data.end());
  return {name, Compression::kLzss, LzssEncode(raw), static_cast<uint32_t>(data.size())};
}

std::string Kva(const std::vector<KvaEntryToWrite>& entries, uint32_t leading = 0) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(BuildKva(entries, leading, out, error)) << error;
  return std::string(out.begin(), out.end());
}

int32_t Num(EngineHarness& h, int n) { return h.engine().vars.num[static_cast<size_t>(n)]; }
std::string Str(EngineHarness& h, int n) { return Utf8(h.engine().vars.str[static_cast<size_t>(n)]); }

// Runs `define` in the definition block and `game` after it; both end with the script.
void RunOk(EngineHarness& h, const std::string& define, const std::string& game) {
  h.Script("*define\n" + define + "\ngame\n*start\n" + game + "\nend\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.title) << ": " << Utf8(r.message);
}

// fileexist of each name into %200, %201, ... (define block: global variables, which the
// start of the game leaves alone) or %100, %101, ... (game).
std::string Exists(const std::vector<std::string>& names, int first) {
  std::string s;
  for (size_t i = 0; i < names.size(); ++i) {
    s += "fileexist %" + std::to_string(first + static_cast<int>(i)) + ",\"" + names[i] + "\"\n";
  }
  return s;
}

TEST(Archives, ReadfileFileexistAndCsvopenSeeStoredAndLzssEntries) {
  EngineHarness h;
  h.RawFile("arc.kva", Kva({Stored("data\\note.txt", "stored text"), Lzss("data\\long.txt", std::string(300, 'L')),
                            Stored("data\\table.csv", "7,seven\r\n"), Stored("data\\shadow.txt", "archived")}));
  h.File("data/shadow.txt", "loose");
  RunOk(h, "kva",
        "readfile $0,\"data\\note.txt\"\nreadfile $1,\"DATA/LONG.TXT\"\nreadfile $2,\"data\\shadow.txt\"\n"
        "csvopen \"data\\table.csv\",\"r\"\ncsvread %5,$5\ncsvclose\n" +
            Exists({"data\\note.txt", "data\\missing.txt"}, 100));
  EXPECT_EQ(Str(h, 0), "stored text");
  EXPECT_EQ(Str(h, 1), std::string(300, 'L'));
  EXPECT_EQ(Str(h, 2), "loose");  // a loose file comes first
  EXPECT_EQ(Num(h, 5), 7);
  EXPECT_EQ(Str(h, 5), "seven");
  EXPECT_EQ(Num(h, 100), 1);
  EXPECT_EQ(Num(h, 101), 0);
}

TEST(Archives, WithoutTheArchiveModeNothingIsSearched) {
  EngineHarness h;
  h.RawFile("arc.kva", Kva({Stored("a.txt", "archived")}));
  RunOk(h, "", "mov $0,\"kept\"\nreadfile $0,\"a.txt\"\n" + Exists({"a.txt"}, 100));
  EXPECT_EQ(Str(h, 0), "kept");
  EXPECT_EQ(Num(h, 100), 0);
}

// The same questions asked in the definition block (a scan of the files) and in the game
// (the index) get the same answers.
TEST(Archives, LowerNumbersWinAndTheFirstMissingNumberEndsTheMainFolder) {
  EngineHarness h;
  h.RawFile("arc.kva", Kva({Stored("same.txt", "from arc")}));
  h.RawFile("arc1.kva", Kva({Stored("same.txt", "from arc1"), Stored("one.txt", "1")}));
  h.RawFile("arc3.kva", Kva({Stored("three.txt", "3")}));  // arc2.kva is missing
  const std::vector<std::string> names = {"same.txt", "one.txt", "three.txt"};
  RunOk(h, "kva\nreadfile $200,\"same.txt\"\n" + Exists(names, 200), "readfile $1,\"same.txt\"\n" + Exists(names, 100));
  for (int base : {200, 100}) {
    EXPECT_EQ(Num(h, base + 0), 1);
    EXPECT_EQ(Num(h, base + 1), 1);
    EXPECT_EQ(Num(h, base + 2), 0) << "arc3.kva must not be searched when arc2.kva is missing";
  }
  EXPECT_EQ(Str(h, 200), "from arc");
  EXPECT_EQ(Str(h, 1), "from arc");
}

TEST(Archives, WithoutArcKvaTheMainFolderIsSkippedButTheExtraFolderSearched) {
  EngineHarness h;
  h.RawFile("arc1.kva", Kva({Stored("in1.txt", "1")}));
  h.RawFile("extra/arc.kva", Kva({Stored("x.txt", "x")}));
  h.RawFile("extra/arc1.kva", Kva({Stored("x1.txt", "x1")}));
  const std::vector<std::string> names = {"in1.txt", "x.txt", "x1.txt"};
  RunOk(h, "kva\naddkvadir \"extra\"\n" + Exists(names, 200), Exists(names, 100));
  EXPECT_EQ(Num(h, 200), 0);
  EXPECT_EQ(Num(h, 201), 1);
  // The scan looks at the extra folder's arc1.kva ... arc9.kva too; the index holds only its
  // arc.kva (archive number 10).
  EXPECT_EQ(Num(h, 202), 1);
  EXPECT_EQ(Num(h, 100), 0);
  EXPECT_EQ(Num(h, 101), 1);
  EXPECT_EQ(Num(h, 102), 0);
}

TEST(Archives, KvadirDropsOneTrailingBackslash) {
  EngineHarness h;
  h.RawFile("data/arc.kva", Kva({Stored("a.txt", "in data")}));
  h.RawFile("arc.kva", Kva({Stored("a.txt", "in the game folder")}));
  RunOk(h, "kva\nkvadir \"data\\\"", "readfile $0,\"a.txt\"");
  EXPECT_EQ(h.engine().archive.folder, "data");
  EXPECT_EQ(Str(h, 0), "in data");
}

TEST(Archives, LeadingBytesOfKv2AndKv3AreSkippedForIndexAndDataButNotReported) {
  struct Case {
    const char* commands;
    uint32_t leading;
  };
  for (const Case& c : {Case{"kv2", 1}, Case{"kv3", 2}, Case{"kv2\nkv3", 3}}) {
    EngineHarness h;
    h.RawFile("arc.kva", Kva({Stored("first.txt", "1st"), Lzss("pic\\b.txt", "second entry")}, c.leading));
    RunOk(h, std::string(c.commands) + "\nreadfile $200,\"pic\\b.txt\"", "readfile $1,\"pic\\b.txt\"");
    EXPECT_EQ(Str(h, 200), "second entry") << c.commands;
    EXPECT_EQ(Str(h, 1), "second entry") << c.commands;
    std::string archive;
    int32_t offset = -1, length = -1;
    ASSERT_EQ(KVAGetFile(h.engine(), "PIC/B.TXT", &archive, &offset, &length), 1) << c.commands;
    EXPECT_EQ(archive, "arc.kva");
    // Data base 6 + (9 + 14) + (9 + 14) = 52, plus the first entry's 3 bytes; no leading bytes.
    EXPECT_EQ(offset, 55) << c.commands;
    EXPECT_EQ(length, 12);
    EXPECT_EQ(KVAGetFile(h.engine(), "nothing.txt", &archive, &offset, &length), 0);
  }
}

TEST(Archives, TheScanComparesStoredNamesAsStoredTheIndexLowerCasesThem) {
  struct Case {
    std::string stored;
    int found_before_the_game;
    int found_in_the_game;
  };
  const Case cases[] = {
      {"bg\\title.txt", 1, 1},
      {"BG\\TITLE.TXT", 0, 1},  // capital letters: found only through the index
      {"Bg\\Title.txt", 0, 1},
      {"bg/title.txt", 0, 0},  // requests turn "/" into "\", stored names keep theirs
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.RawFile("arc.kva", Kva({Stored(c.stored, "title")}));
    RunOk(h, "kva\n" + Exists({"BG/Title.TXT"}, 200), Exists({"BG/Title.TXT", "bg\\title.txt"}, 100));
    EXPECT_EQ(Num(h, 200), c.found_before_the_game) << c.stored;
    EXPECT_EQ(Num(h, 100), c.found_in_the_game) << c.stored;
    EXPECT_EQ(Num(h, 101), c.found_in_the_game) << c.stored;
  }
}

TEST(Archives, TheScanFindsDoubleByteNamesWhoseSecondBytesLookLikeCapitals) {
  // ア is 83 41 and ギ 83 4D: their second bytes are "A" and "M". Lower-casing them with the
  // rest of the request would make the name unfindable before the game starts.
  EngineHarness h;
  h.RawFile("arc.kva", Kva({Stored(Sjis("se\\アギ.txt"), "found")}));
  RunOk(h, "kva\n" + Exists({"se\\アギ.txt", "SE/アギ.txt"}, 200), Exists({"se\\アギ.txt"}, 100));
  EXPECT_EQ(Num(h, 200), 1);
  EXPECT_EQ(Num(h, 201), 1);
  EXPECT_EQ(Num(h, 100), 1);
}

TEST(Archives, ADamagedIndexEndsTheScanAndTheBuildingWhereItIsDamaged) {
  EngineHarness h;
  h.RawFile("arc.kva", Kva({Stored("a.txt", "a")}));
  std::string damaged = Kva({Stored("b.txt", "b"), Stored("c.txt", "c")});
  damaged.resize(6 + 6 + 13 + 3);  // into c.txt's name
  h.RawFile("arc1.kva", damaged);
  h.RawFile("arc2.kva", Kva({Stored("d.txt", "d")}));
  h.RawFile("extra/arc.kva", Kva({Stored("e.txt", "e")}));
  const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
  RunOk(h, "kva\naddkvadir \"extra\"\n" + Exists(names, 200), Exists(names, 100));
  for (int base : {200, 100}) {
    EXPECT_EQ(Num(h, base + 0), 1);
    EXPECT_EQ(Num(h, base + 1), 1) << "entries before the damage stay";
    EXPECT_EQ(Num(h, base + 2), 0);
    EXPECT_EQ(Num(h, base + 3), 0);
    EXPECT_EQ(Num(h, base + 4), 0);
  }
}

TEST(Archives, TheIndexIsBuiltOnceAndResetsDoNotRebuildIt) {
  EngineHarness h;
  h.RawFile("arc.kva", Kva({Stored("a.txt", "a"), Stored("b.txt", "b")}));
  RunOk(h, "kva", "");
  Engine& e = h.engine();
  ASSERT_TRUE(e.archive.index_built);
  EXPECT_EQ(e.archive.index.size(), 2u);
  h.folder().Put("arc1.kva", Kva({Stored("late.txt", "late")}));
  e.files.Invalidate();
  BuildArchiveIndex(e);
  RestartGame(e);
  EXPECT_EQ(e.archive.index.size(), 2u);
  EXPECT_FALSE(ArchiveLookup(e, "late.txt").has_value());
}

TEST(Archives, NamesLongerThanAnyStoredNameAreNotFound) {
  EngineHarness h;
  h.RawFile("arc.kva", Kva({Stored(std::string(255, 'n'), "longest")}));
  RunOk(h, "kva", "");
  EXPECT_TRUE(ArchiveLookup(h.engine(), std::string(255, 'N')).has_value());
  EXPECT_FALSE(ArchiveLookup(h.engine(), std::string(256, 'n')).has_value());
  EXPECT_FALSE(ArchiveLookup(h.engine(), "").has_value());
}

// An index written by hand, so that its numbers can lie: each entry's offset, stored and
// unpacked lengths are taken as given; `data` follows the index.
struct RawIndexEntry {
  std::string name;
  uint8_t code;
  uint32_t offset, stored, unpacked;
};
std::string HandIndex(const std::vector<RawIndexEntry>& entries, const std::string& data) {
  std::string out;
  auto be = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  uint32_t base = 6;
  for (const auto& e : entries) base += static_cast<uint32_t>(e.name.size()) + 14;
  be(static_cast<uint32_t>(entries.size()), 2);
  be(base, 4);
  for (const auto& e : entries) {
    out += e.name;
    out.push_back('\0');
    out.push_back(static_cast<char>(e.code));
    be(e.offset, 4);
    be(e.stored, 4);
    be(e.unpacked, 4);
  }
  return out + data;
}

TEST(Archives, LyingLengthsAndOffsetsReadOnlyWhatTheFileHolds) {
  std::vector<uint8_t> packed = LzssEncode(std::vector<uint8_t>(100, 'p'));
  const std::string lz(packed.begin(), packed.end());
  std::vector<uint8_t> spb_header = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};  // 65535 x 65535
  const std::string data = "stored!" + lz + std::string(spb_header.begin(), spb_header.end());
  const uint32_t lz_at = 7, spb_at = 7 + static_cast<uint32_t>(lz.size());
  EngineHarness h;
  h.RawFile("arc.kva", HandIndex({{"long.txt", 0, 0, 7, 0xFFFFFFF0},
                                  {"packed.bmp", 2, lz_at, static_cast<uint32_t>(lz.size()), 0xFFFFFFFF},
                                  {"beyond.txt", 0, 0x7FFFFFFF, 10, 10},
                                  {"huge.bmp", 1, spb_at, 7, 7}},
                                 data));
  RunOk(h, "kva", "");
  Engine& e = h.engine();
  // A stored entry claiming 4 GiB gives the bytes up to the end of the archive.
  EXPECT_EQ(ReadResource(e, "long.txt").value(), data);
  // An LZSS entry claiming 4 GiB decodes to its real 100 bytes, without a 4 GiB buffer.
  EXPECT_EQ(ReadResource(e, "packed.bmp").value(), std::string(100, 'p'));
  auto hit = ArchiveLookup(e, "packed.bmp");
  ASSERT_TRUE(hit.has_value());
  std::vector<uint8_t> picture = DecodeArchivedLzss(e, *hit, uint64_t{hit->unpacked_length} + 20);
  EXPECT_EQ(picture.size(), 100u);
  EXPECT_LE(picture.capacity(), LzssMaxOutput(lz.size()));
  // Data past the end of the file read as nothing.
  EXPECT_EQ(ReadResource(e, "beyond.txt").value(), "");
  // A picture whose size the archive cannot hold is refused.
  hit = ArchiveLookup(e, "huge.bmp");
  ASSERT_TRUE(hit.has_value());
  EXPECT_FALSE(DecodeArchivedSpb(*hit).has_value());
}

TEST(SimpleArchives, AnArcEntryForKvanunarcIsReadByTheEngineWithoutTheArchiveMode) {
  EngineHarness h;
  auto simple = BuildSimpleArchive({{"inside\\file.txt", "simple"}, {"Upper.txt", "U"}});
  h.RawFile("pack.dat", std::string(simple.begin(), simple.end()));
  auto other = BuildSimpleArchive({{"other.txt", "not read"}});
  h.RawFile("other.dat", std::string(other.begin(), other.end()));
  RunOk(h, "arc \"other.dat|susie.dll\"\narc \"Pack.DAT|plugins\\KvanUnarc.DLL\"",
        "readfile $0,\"Inside/File.TXT\"\nmov $1,\"kept\"\nreadfile $1,\"upper.txt\"\n"
        "mov $2,\"kept\"\nreadfile $2,\"other.txt\"\n" +
            Exists({"inside\\file.txt"}, 100));
  EXPECT_EQ(Str(h, 0), "simple");
  EXPECT_EQ(Str(h, 1), "kept");  // stored names are compared as stored
  EXPECT_EQ(Str(h, 2), "kept");  // other unpacker libraries serve nothing here
  EXPECT_EQ(Num(h, 100), 0);     // fileexist looks at the KVA archives only
  EXPECT_EQ(h.engine().archive.archive_plugins.items()[1], "pack.dat|plugins\\kvanunarc.dll");
}

TEST(Registrations, FiftyPerListThenAnError) {
  struct Case {
    const char* command;
    const char* message;
  };
  const Case cases[] = {
      {"arc", "SPI設定が多すぎます。"},
      {"spi", "SPI設定が多すぎます。"},
      {"soundpressplgin", "Sound press plug-in設定が多すぎます。"},
  };
  for (const Case& c : cases) {
    std::string define;
    for (int i = 0; i < 50; ++i) define += std::string(c.command) + " \"Lib" + std::to_string(i) + ".DLL|BMP\"\n";
    EngineHarness ok;
    RunOk(ok, define, "");
    EngineHarness over;
    over.Script("*define\n" + define + c.command + " \"one.dll|x\"\ngame\n*start\nend\n");
    RunResult r = over.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.command;
    EXPECT_EQ(Utf8(r.title), "エラー") << c.command;
    EXPECT_EQ(Utf8(r.message), c.message) << c.command;
  }
  EngineHarness h;
  RunOk(h, "spi \"Lib.DLL|BMP\"\nsoundpressplgin \"Snd.dll|OGG\"", "");
  EXPECT_EQ(h.engine().archive.image_plugins.items()[0], "lib.dll|bmp");
  EXPECT_EQ(h.engine().archive.sound_press_plugins.items()[0], "snd.dll|ogg");
}

TEST(Registrations, ListsAndTheArchiveFolderStartEmptyAtEveryDefinitionBlock) {
  // The second run of the definition block (after definereset, when the game has made its
  // flag file) skips kvadir and registers the same plug-in again.
  EngineHarness h;
  h.Script(
      "*define\nkva\nspi \"a.dll|bmp\"\nfileexist %250,\"pass2.flag\"\n"
      "if %250 == 0 kvadir \"data\"\nif %250 == 0 addkvadir \"more\"\ngame\n"
      "*start\nif %250 == 1 end\nfilecreate \"pass2.flag\"\ndefinereset\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(h.engine().archive.image_plugins.count, 1);
  EXPECT_EQ(h.engine().archive.folder, "");
  EXPECT_EQ(h.engine().archive.extra_folder, "more");  // kept
}

TEST(ExtractResource, CopiesIntoTheTemporaryFolderUnderTheNamesLastPart) {
  EngineHarness h;
  h.RawFile("arc.kva", Kva({Stored("sound\\Voice01.wav", "RIFF-stored"), Lzss("bgm\\theme.mid", "MThd-packed"),
                            Stored("..\\..\\escape.txt", "contained")}));
  RunOk(h, "kva", "");
  Engine& e = h.engine();
  const std::filesystem::path temp = e.platform.TempFolder();
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  struct Case {
    std::string request;
    std::string file;
    std::string contents;
  };
  const Case cases[] = {
      {"sound/VOICE01.WAV", "VOICE01.WAV", "RIFF-stored"},
      {"bgm\\theme.mid", "theme.mid", "MThd-packed"},
      // The name's last part is all that reaches the file system.
      {"..\\..\\escape.txt", "escape.txt", "contained"},
  };
  for (const Case& c : cases) {
    std::string path = c.request;
    ASSERT_TRUE(ExtractResource(e, path)) << c.request;
    EXPECT_EQ(path, (temp / c.file).string());
    EXPECT_EQ(read(path), c.contents);
  }
  EXPECT_FALSE(std::filesystem::exists(temp.parent_path() / "escape.txt"));
  std::string missing = "sound/none.wav";
  EXPECT_FALSE(ExtractResource(e, missing));
  EXPECT_EQ(missing, "sound/none.wav");
}

TEST(ExtractResource, PicturesUnknownCodesAndNamesWithoutAFileNameAreErrors) {
  EngineHarness h;
  KvaEntryToWrite spb = Stored("bg\\a.bmp", "....");
  spb.compression = Compression::kSpb;
  KvaEntryToWrite odd = Stored("odd.dat", "data");
  odd.compression = static_cast<Compression>(7);
  h.RawFile("arc.kva", Kva({spb, odd, Stored("dir\\..", "x"), Stored("dir\\", "y")}));
  RunOk(h, "kva", "");
  Engine& e = h.engine();
  for (std::string name : {"bg\\a.bmp", "odd.dat", "dir\\..", "dir\\"}) {
    std::string path = name;
    EXPECT_EQ(ErrorOf([&] { ExtractResource(e, path); }), Utf8(name) + "が開けませんでした。") << name;
    EXPECT_EQ(path, name);
  }
  EXPECT_EQ(ErrorOf([&] { ReadResource(e, "bg/a.bmp"); }), "bg\\a.bmpが開けませんでした。");
  // Nothing landed in or beside the temporary folder (other programs may own a "x" there).
  EXPECT_TRUE(std::filesystem::is_empty(e.platform.TempFolder()));
  const std::filesystem::path beside = e.platform.TempFolder().parent_path() / "x";
  if (std::filesystem::is_regular_file(beside)) {
    std::ifstream in(beside, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(content, "x");
  }
}

TEST(ExtractResource, SimpleArchiveEntriesAreNamedAfterTheLowerCasedName) {
  EngineHarness h;
  auto simple = BuildSimpleArchive({{"se\\click.wav", "click"}});
  h.RawFile("se.dat", std::string(simple.begin(), simple.end()));
  RunOk(h, "arc \"se.dat|kvanunarc.dll\"", "");
  std::string path = "SE/Click.WAV";
  ASSERT_TRUE(ExtractResource(h.engine(), path));
  EXPECT_EQ(std::filesystem::path(path).filename(), "click.wav");
}

// A BMP file of the given bit count whose rows look like a painted picture: smooth gradients
// with a little noise in every byte.
std::vector<uint8_t> Bmp(int w, int h, int bits, std::mt19937& rng) {
  const int stride = ((w * bits + 31) / 32) * 4;
  const int palette = bits <= 8 ? 4 << bits : 0;
  std::vector<uint8_t> b = {'B', 'M'};
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le(static_cast<uint32_t>(54 + palette + stride * h), 4);
  le(0, 4);
  le(static_cast<uint32_t>(54 + palette), 4);
  le(40, 4);
  le(static_cast<uint32_t>(w), 4);
  le(static_cast<uint32_t>(h), 4);
  le(1, 2);
  le(static_cast<uint32_t>(bits), 2);
  le(0, 4);
  le(static_cast<uint32_t>(stride * h), 4);
  b.insert(b.end(), 16, 0);  // resolution and colour counts
  for (int i = 0; i < palette; ++i) b.push_back(static_cast<uint8_t>(i));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < stride; ++x) {
      bool pad = x >= w * bits / 8;
      b.push_back(pad ? 0 : static_cast<uint8_t>(x * 2 + y * 3 + static_cast<int>(rng() % 4)));
    }
  }
  return b;
}

// Files packed the way the archive tool packs them come back out of the engine unchanged:
// bytes for files, pixels for pictures stored as SPB.
TEST(PackedArchives, LoadBackByteForByteAndPixelForPixel) {
  std::mt19937 rng(11);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "*label" + std::to_string(i % 20) + "\r\nmov %1,%2\r\n";
  std::vector<uint8_t> random(5000);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  const std::vector<uint8_t> pic24 = Bmp(67, 41, 24, rng);
  const std::vector<uint8_t> pic8 = Bmp(30, 20, 8, rng);
  std::vector<uint8_t> jpg(2000, 0);  // compresses well, but must stay stored
  jpg[0] = 0xFF;
  jpg[1] = 0xD8;

  std::vector<KvaEntryToWrite> entries = {
      PackFile("scr\\text.txt", std::vector<uint8_t>(text.begin(), text.end())),
      PackFile("bin\\random.dat", random),
      PackFile("bg\\pic24.bmp", pic24),
      PackFile("bg\\pic8.bmp", pic8),
      PackFile("bg\\photo.jpg", jpg),
  };
  EXPECT_EQ(entries[0].compression, Compression::kLzss);
  EXPECT_EQ(entries[1].compression, Compression::kStored);
  EXPECT_EQ(entries[2].compression, Compression::kSpb);
  EXPECT_EQ(entries[3].compression, Compression::kLzss);
  EXPECT_EQ(entries[4].compression, Compression::kStored);

  EngineHarness h;
  h.RawFile("arc.kva", Kva(entries));
  RunOk(h, "kva", "");
  Engine& e = h.engine();
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  EXPECT_EQ(bytes(ReadResource(e, "scr\\text.txt").value()), std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(bytes(ReadResource(e, "bin\\random.dat").value()), random);

  auto hit24 = ArchiveLookup(e, "BG/PIC24.BMP");
  ASSERT_TRUE(hit24.has_value());
  auto picture = DecodeArchivedSpb(*hit24);
  ASSERT_TRUE(picture.has_value());
  auto view = ParseBmp24(pic24);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(picture->width, 67);
  EXPECT_EQ(picture->height, 41);
  EXPECT_EQ(picture->pixels, std::vector<uint8_t>(view->bits, view->bits + view->stride * view->height));

  auto hit8 = ArchiveLookup(e, "bg\\pic8.bmp");
  ASSERT_TRUE(hit8.has_value());
  std::vector<uint8_t> decoded = DecodeArchivedLzss(e, *hit8, hit8->unpacked_length + 20);
  EXPECT_EQ(decoded, pic8);

  auto hitjpg = ArchiveLookup(e, "bg\\photo.jpg");
  ASSERT_TRUE(hitjpg.has_value());
  auto raw = ArchivedBytes(*hitjpg, hitjpg->unpacked_length);
  EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.end()), jpg);
}

}  // namespace
}  // namespace kv::testing
