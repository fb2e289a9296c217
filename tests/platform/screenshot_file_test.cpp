// The player's screenshots: the folder, the file name, and the picture the right way up.
#include "platform/screenshot_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "graphics/image_codecs.h"
#include "support/file_bytes.h"

namespace kv {
namespace {

TEST(Screenshot, FolderAndName) {
  EXPECT_EQ(PicturesFolder("/p/shots", "/home/me"), "/p/shots");
  EXPECT_EQ(PicturesFolder("", "/home/me"), "/home/me/Pictures");
  EXPECT_EQ(PicturesFolder(nullptr, nullptr), "");
  const LocalDateTime when{2026, 3, 4, 5, 6, 7};
  EXPECT_EQ(ScreenshotName(u8"雨の日", when), u8"雨の日 2026-03-04 05-06-07.png");
  EXPECT_EQ(ScreenshotName("a/b:c", when), "a_b_c 2026-03-04 05-06-07.png");
  EXPECT_EQ(ScreenshotName("", when), "kestrovan 2026-03-04 05-06-07.png");
  EXPECT_EQ(ScreenshotName("..", when), "kestrovan 2026-03-04 05-06-07.png") << "no name that climbs";
}

TEST(Screenshot, WritesThePictureTheRightWayUp) {
  // 3 x 2, top row red then green then blue, bottom row white: blue, green, red bytes.
  const std::vector<uint8_t> pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kv_shot_" + std::to_string(::getpid()) + ".png")).string();
  std::string error;
  ASSERT_TRUE(WriteTopDownBgrPng(path, pixels, 3, 2, &error)) << error;
  DecodedPicture picture;
  ASSERT_TRUE(DecodePng(testing::FileBytes(path), picture));
  std::filesystem::remove(path);
  ASSERT_EQ(picture.bitmap.width, 3);
  ASSERT_EQ(picture.bitmap.height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(picture.bitmap.Row(y)[x], pixels[static_cast<size_t>(y * 9 + x)]) << y;
  EXPECT_FALSE(WriteTopDownBgrPng(path, {}, 3, 2, &error));
}

}  // namespace
}  // namespace kv
