// The case-insensitive resolver of Windows-style game file names.
#include "host/game_files.h"

#include <gtest/gtest.h>

#include "common/sjis.h"

namespace kv {
namespace {

class GameFilesTest : public ::testing::Test {
 protected:
  GameFilesTest() {
    fs_.Put("img/Title.jpg", "title");
    fs_.Put("IMG/other.bmp", "other");
    fs_.Put("Music/a.ogg", "a");
    fs_.Put("music/B.ogg", "b");
    fs_.Put("save1.dat", "save");
    fs_.Put(SjisToUtf8("\x95\x5c.txt"), "utf8 name");  // 表.txt, whose second byte is 0x5C
  }
  MemoryFileSystem fs_;
  GameFiles files_{fs_};
};

TEST_F(GameFilesTest, MatchesEachComponentWithoutRegardToCase) {
  EXPECT_EQ(files_.Resolve("img\\TITLE.JPG"), "img/Title.jpg");
  EXPECT_EQ(files_.Read("SAVE1.DAT"), "save");
  EXPECT_EQ(files_.Read("img/title.jpg"), "title");  // "/" separates too
}

TEST_F(GameFilesTest, FirstMatchInByteOrderWinsAmongCaseTwins) {
  fs_.Put("Music/A.ogg", "A");
  // "Music/A.ogg" sorts before "Music/a.ogg": the first that exists always wins.
  EXPECT_EQ(files_.Resolve("MUSIC\\a.ogg"), "Music/A.ogg");
  // A twin folder that does not hold the file gives way to the next one.
  EXPECT_EQ(files_.Resolve("music\\b.ogg"), "music/B.ogg");
  EXPECT_EQ(files_.Resolve("img\\other.bmp"), "IMG/other.bmp");
}

TEST_F(GameFilesTest, ShiftJisNamesMatchStoredUtf8NamesAndTrailBackslashesDoNotSplit) {
  EXPECT_EQ(files_.Read("\x95\x5c.TXT"), "utf8 name");
}

TEST_F(GameFilesTest, NamesThatLeaveTheGameFolderNeverResolve) {
  fs_.Put("a/b.txt", "b");
  for (const char* name : {"..\\b.txt", "a\\..\\..\\b.txt", "\\b.txt", "/b.txt", "C:\\b.txt", "a\\..\\b.txt"}) {
    EXPECT_EQ(files_.Resolve(name), std::nullopt) << name;
  }
  EXPECT_EQ(files_.Resolve("a\\.\\b.txt"), "a/b.txt");
}

TEST_F(GameFilesTest, WritesKeepAnExistingSpellingAndAreSeenAtOnce) {
  EXPECT_TRUE(files_.WriteWritable("SAVE1.DAT", "new"));
  EXPECT_EQ(fs_.files().at("save1.dat"), "new");
  EXPECT_TRUE(files_.WriteWritable("gloval.sav", "g"));
  EXPECT_EQ(files_.Read("GLOVAL.SAV"), "g");
}

TEST(GameFilesSeparateFolder, WritableFilesAreReadFromTheWritableFolderFirst) {
  MemoryFileSystem game, writable;
  game.Put("envdata", "shipped");
  GameFiles files(game, &writable);
  EXPECT_EQ(files.ReadWritable("envdata"), "shipped");
  EXPECT_TRUE(files.WriteWritable("envdata", "mine"));
  EXPECT_EQ(files.ReadWritable("envdata"), "mine");
  EXPECT_EQ(game.files().at("envdata"), "shipped");
}

}  // namespace
}  // namespace kv
