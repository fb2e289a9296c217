// Temporary files: written whole beside their place and renamed into it, taken back once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/file_system.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("kv-temporary-files-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(TemporaryFiles, AWriteReplacesAnEarlierCopyWholeAndATakeRemovesIt) {
  TempDir dir;
  const fs::path file = dir.path / "copy.bin";
  ASSERT_TRUE(WriteTemporaryFile(file, std::string(1000, 'a')));
  // An earlier, longer copy must not leave its tail behind, nor a part file beside it.
  ASSERT_TRUE(WriteTemporaryFile(file, std::string("b\0c", 3)));
  EXPECT_EQ(fs::file_size(file), 3u);
  EXPECT_FALSE(fs::exists(dir.path / "copy.bin.part"));

  EXPECT_EQ(TakeTemporaryFile(file), std::string("b\0c", 3));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(TakeTemporaryFile(file), std::nullopt);
}

TEST(TemporaryFiles, AFileThatCannotBeWrittenLeavesNothing) {
  TempDir dir;
  const fs::path file = dir.path / "no-such-folder" / "copy.bin";
  EXPECT_FALSE(WriteTemporaryFile(file, "data"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(dir.path / "no-such-folder"));
}

}  // namespace
}  // namespace kv::testing
