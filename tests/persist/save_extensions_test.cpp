// The extension block of save files: its encoding, and saves of games in the later dialect
// that bring back extended sprites and the speaker name, with or without the block.
#include "persist/save_extensions.h"

#include <gtest/gtest.h>

#include "persist/save_data.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

TEST(SaveExtensionBlock, EntriesComeBackAndUnknownOrDamagedBlocksAreTold) {
  const std::vector<ExtensionEntry> entries = {{ExtensionTag("ESPR"), std::string("\x01\x00\x02", 3)},
                                               {ExtensionTag("ZZZZ"), ""},
                                               {ExtensionTag("NAME"), std::string("Ann\0", 4)}};
  const std::string block = EncodeExtensionBlock(entries);
  std::vector<ExtensionEntry> back;
  ASSERT_TRUE(DecodeExtensionBlock(block, back));
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].tag, entries[i].tag);
    EXPECT_EQ(back[i].payload, entries[i].payload);
  }
  EXPECT_EQ(block.substr(0, 4), "KVXB");
  EXPECT_EQ(block.substr(block.size() - 4), "KEND");
  // Cut anywhere, with a length that lies, or without the magic, it is no block.
  for (size_t cut = 0; cut < block.size(); ++cut) EXPECT_FALSE(DecodeExtensionBlock(block.substr(0, cut), back)) << cut;
  std::string lying = block;
  lying[16] = '\x7f';  // the first entry's length
  EXPECT_FALSE(DecodeExtensionBlock(lying, back));
  EXPECT_FALSE(DecodeExtensionBlock(std::string(20, 'x'), back));
}

// One script for both runs: the first saves, the second loads and resumes at the save.
constexpr const char* kScript =
    ";mode320\n*define\ngame\n*start\n"
    "savefileexist %5,1\n"
    "if %5=1 loadgame 1\n"
    "lsp2 7,\":c;red.bmp\",100,50,200,100,90,255\n"
    "lsp2add 9,\":c;red.bmp\",10,10,100,100,0\n"
    "name \"`Ann`\"\n"
    "print 1\n"
    "savegame 1\n"
    "end\n";

std::string RedPicture() {
  return Bmp24(4, 2, [](int, int) { return 0xFF0000u; });
}

std::string FirstRunSave() {
  EngineHarness h;
  h.RawFile("red.bmp", RedPicture()).Script(kScript);
  const RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.report);
  return h.FolderFile("save1.dat");
}

TEST(SaveExtensionBlock, ASaveBringsBackExtendedSpritesAndTheName) {
  const std::string file = FirstRunSave();
  ASSERT_NE(file.find("KVXB"), std::string::npos);
  EngineHarness h;
  h.RawFile("red.bmp", RedPicture()).RawFile("save1.dat", file).Script(kScript);
  const RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.report);
  EXPECT_EQ(h.EventCount("load"), 1);
  EXPECT_EQ(h.EventCount("name"), 0);  // resumed at the save: `name` did not run again
  const ExtendedSprite& s = h.engine().scene.extended[7];
  EXPECT_EQ(s.name, ":c;red.bmp");
  EXPECT_EQ(s.cx, 100);
  EXPECT_EQ(s.scale_x, 200);
  EXPECT_EQ(s.angle, 90);
  EXPECT_EQ(h.engine().scene.extended[9].blend, SpriteBlend::kAdd);
  EXPECT_EQ(h.engine().dialect.speaker_name, "`Ann`");
  // Shown as loaded: turned a quarter, 2 wide and 8 high about (100, 50).
  const FrameView& f = h.platform().LastFrame();
  EXPECT_EQ(FramePixel(f, 99, 46), 0xFF0000u);
  EXPECT_EQ(FramePixel(f, 100, 53), 0xFF0000u);
  EXPECT_EQ(FramePixel(f, 101, 50), 0u);
  // Saved again after the load: the same file.
  EXPECT_EQ(h.FolderFile("save1.dat"), file);
}

TEST(SaveExtensionBlock, ASaveWithoutTheBlockStillLoads) {
  const std::string file = FirstRunSave();
  const size_t at = file.find("KVXB");
  ASSERT_NE(at, std::string::npos);
  EngineHarness h;
  h.RawFile("red.bmp", RedPicture()).RawFile("save1.dat", file.substr(0, at)).Script(kScript);
  const RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.report);
  EXPECT_EQ(h.EventCount("load"), 1);
  for (const ExtendedSprite& s : h.engine().scene.extended) EXPECT_TRUE(s.name.empty());
  EXPECT_EQ(h.engine().dialect.speaker_name, "");
}

TEST(SaveExtensionBlock, GamesWithoutTheLaterDialectWriteNoBlockAndTrailersStayLast) {
  EngineHarness plain;
  plain.Script("*define\ngame\n*start\nmov %0,1\nsavegame 1\nsavegame2 2,\"two\"\nend\n");
  ASSERT_EQ(plain.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(plain.FolderFile("save1.dat").find("KVXB"), std::string::npos);

  EngineHarness later;
  later.Script("*define\nlanguage english\ngame\n*start\nname \"Bo\"\nsavegame2 2,\"two\"\nend\n");
  ASSERT_EQ(later.Run().outcome, EngineOutcome::kEnded);
  const std::string file = later.FolderFile("save2.dat");
  ASSERT_NE(file.find("KVXB"), std::string::npos);
  const std::string suffix = "\"two\"*";
  EXPECT_EQ(file.substr(file.size() - suffix.size()), suffix);
  const SaveData d = ReadSaveFile(file, later.engine().vars.LocalCount(), 0);
  EXPECT_TRUE(d.has_trailer);
  EXPECT_EQ(d.description, "two");
  std::vector<ExtensionEntry> entries;
  EXPECT_TRUE(DecodeExtensionBlock(d.extension_block, entries));
}

}  // namespace
}  // namespace kv::testing
