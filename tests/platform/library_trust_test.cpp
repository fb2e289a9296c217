// The kept "always" answers (per game and file hash) and the trusted library folders.
#include "platform/library_trust.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace kv {
namespace {

namespace fs = std::filesystem;

// Fixture giving each test a temporary folder named by the process id; SetUp clears leftovers from
// an earlier run and TearDown removes it all.
class KeptAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kv_trust_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    // The folders above this path are not created here, so RememberLibrary must succeed without
    // them existing.
    file_ = root_ / "kestrovan" / "allowed-libraries";
  }
  void TearDown() override { fs::remove_all(root_); }
  // Reads the whole kept-answers file back as one string, so tests can check its exact format.
  std::string Text() const {
    std::ifstream in(file_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root_, file_;
};

TEST_F(KeptAnswers, PerGameAndHash) {
  EXPECT_FALSE(IsRememberedLibrary(file_, "/games/a", "aa11"));  // no file yet
  ASSERT_TRUE(RememberLibrary(file_, "/games/a", "aa11", "rain.so"));
  ASSERT_TRUE(RememberLibrary(file_, "/games/b", "bb22", "ppm.so"));
  EXPECT_TRUE(IsRememberedLibrary(file_, "/games/a", "aa11"));
  EXPECT_TRUE(IsRememberedLibrary(file_, "/games/b", "bb22"));
  // A kept answer matches only when both the game folder and the file hash match.
  EXPECT_FALSE(IsRememberedLibrary(file_, "/games/b", "aa11")) << "another game's answer";
  EXPECT_FALSE(IsRememberedLibrary(file_, "/games/a", "aa12")) << "another file";
  // An empty path means there is nowhere to keep answers: lookups answer false and storing fails.
  EXPECT_FALSE(IsRememberedLibrary({}, "/games/a", "aa11")) << "nowhere to keep answers";
  EXPECT_FALSE(RememberLibrary({}, "/games/a", "aa11", "rain.so"));
}

TEST_F(KeptAnswers, ANewVersionReplacesTheOldLineAndStrangeLinesAreSkipped) {
  fs::create_directories(file_.parent_path());
  // Seeds a line in no known format plus a blank line; the expected text below shows that both are
  // dropped on rewrite.
  std::ofstream(file_) << "not a line of ours\n\n";
  ASSERT_TRUE(RememberLibrary(file_, "/games/a", "aa11", "rain.so"));
  ASSERT_TRUE(RememberLibrary(file_, "/games/a", "cc33", "rain.so"));
  EXPECT_FALSE(IsRememberedLibrary(file_, "/games/a", "aa11"));
  EXPECT_TRUE(IsRememberedLibrary(file_, "/games/a", "cc33"));
  // Names with tabs or line ends cannot split a line.
  ASSERT_TRUE(RememberLibrary(file_, "/games/odd\tname\n", "dd44", "x\ty.so"));
  EXPECT_TRUE(IsRememberedLibrary(file_, "/games/odd\tname\n", "dd44"));
  // Each line is hash, game folder and library name, separated by tabs; the tab and line end
  // inside a name became spaces, so "odd\tname\n" is stored as "odd name ".
  EXPECT_EQ(Text(), "cc33\t/games/a\train.so\ndd44\t/games/odd name \tx y.so\n");
  // The write must leave no ".kvtmp" sibling file behind.
  EXPECT_FALSE(fs::exists(file_.string() + ".kvtmp"));
}

TEST(TrustedFolders, OnlyTheFolderItselfAfterLinks) {
  const fs::path root = fs::temp_directory_path() / ("kv_trusted_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "lib" / "games");
  // The link lets the test check that a path is judged after links are resolved.
  fs::create_directory_symlink(root / "lib", root / "link");
  LibraryTrust trust;
  trust.trusted_folders = {root / "lib"};
  EXPECT_TRUE(InTrustedFolder(trust, root / "lib" / "a.so"));
  EXPECT_TRUE(InTrustedFolder(trust, root / "link" / "a.so"));
  EXPECT_FALSE(InTrustedFolder(trust, root / "lib" / "games" / "a.so")) << "a folder below is a game's";
  EXPECT_FALSE(InTrustedFolder(trust, root / "a.so"));
  // A default LibraryTrust lists no folders, so nothing is trusted.
  EXPECT_FALSE(InTrustedFolder(LibraryTrust{}, root / "lib" / "a.so"));
  fs::remove_all(root);
}

TEST(TrustedFolders, TheBuildTreeProgramFolderAndTheInstalledLibraryFolder) {
  // This test program is built by CMake: its own folder counts, as does ../lib/kestrovan.
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  // With false, no kept-answers file is set, as the last check confirms.
  const LibraryTrust trust = DefaultLibraryTrust(false);
  EXPECT_TRUE(InTrustedFolder(trust, exe.parent_path() / "x.so"));
  EXPECT_TRUE(InTrustedFolder(trust, exe.parent_path().parent_path() / "lib" / "kestrovan" / "x.so"));
  EXPECT_TRUE(trust.remembered_file.empty());
}

}  // namespace
}  // namespace kv
