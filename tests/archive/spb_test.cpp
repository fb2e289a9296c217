// SPB: hand-assembled streams with the pixels worked out from the coding, the walk's order,
// the end-of-input rule, refused sizes, and round trips through the encoder.
#include "archive/spb.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/bit_string.h"

namespace kv {
namespace {

using testing::Bits;

std::string Num(unsigned v, int width) {
  std::string s;
  for (int b = width - 1; b >= 0; --b) s += ((v >> b) & 1) ? '1' : '0';
  return s + " ";
}

struct Bgr {
  uint8_t b, g, r;
  bool operator==(const Bgr&) const = default;
};

// The pixel at (x, y), y counted from the top, in a bottom-up picture.
Bgr At(const Dib24Picture& p, int x, int y) {
  const uint8_t* px = p.pixels.data() + static_cast<size_t>((p.height - 1 - y) * p.stride + 3 * x);
  return {px[0], px[1], px[2]};
}

// Checks every pixel against `expected`, given row by row from the top.
void ExpectPixels(const std::vector<uint8_t>& stream, int w, int h, const std::vector<Bgr>& expected) {
  auto pic = SpbDecode(stream);
  ASSERT_TRUE(pic.has_value());
  ASSERT_EQ(pic->width, w);
  ASSERT_EQ(pic->height, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Bgr want = expected[static_cast<size_t>(y * w + x)];
      Bgr got = At(*pic, x, y);
      EXPECT_EQ(got, want) << "pixel " << x << "," << y << ": got " << int(got.b) << "," << int(got.g) << ","
                           << int(got.r);
    }
  }
}

TEST(SpbDecode, TwoByTwoWithARepeatGroupOneBitDifferencesAndPlainValues) {
  // Blue: 10, then code 0: the group repeats 10. Green: 0x80, code 7 with bit 0: four 1-bit
  // differences 1, 0, 1, 1 (+1, -0, +1, +1). Red: 0x40, code 6: four 8-bit values 1, 2, 3, 4.
  // The walk: (0,0), (1,0), then row 1 from the right: (1,1), (0,1); the fourth value of
  // each group lies past the last pixel and is dropped.
  std::string s = Num(2, 16) + Num(2, 16);
  s += Num(10, 8) + "000 ";
  s += Num(0x80, 8) + "111 0 1 0 1 1 ";
  s += Num(0x40, 8) + "110 " + Num(1, 8) + Num(2, 8) + Num(3, 8) + Num(4, 8);
  ExpectPixels(Bits(s), 2, 2, {{10, 0x80, 0x40}, {10, 0x81, 1}, {10, 0x82, 3}, {10, 0x81, 2}});
}

TEST(SpbDecode, DifferencesAddForOddCodesSubtractForEvenOnesAndWrap) {
  // 3-bit differences from 0xFE: 7 adds 4 (wrapping to 2), 6 subtracts 3, 0 subtracts 0, 1 adds 1.
  std::string s = Num(5, 16) + Num(1, 16);
  s += Num(0xFE, 8) + "001 111 110 000 001 ";
  s += Num(0, 8) + "000 " + Num(0, 8) + "000 ";
  ExpectPixels(Bits(s), 5, 1, {{0xFE, 0, 0}, {0x02, 0, 0}, {0xFF, 0, 0}, {0xFF, 0, 0}, {0x00, 0, 0}});
}

TEST(SpbDecode, ASecondRowIsWalkedFromRightToLeft) {
  // Width 3: row 0 takes 1, 2, 3 left to right; row 1 takes 4, 5, 6 at x = 2, 1, 0.
  std::string s = Num(3, 16) + Num(2, 16);
  s += Num(1, 8) + "110 " + Num(2, 8) + Num(3, 8) + Num(4, 8) + Num(5, 8) + "110 " + Num(6, 8) + Num(7, 8) + Num(8, 8) +
       Num(9, 8);
  s += Num(0, 8) + "000 000 " + Num(0, 8) + "000 000 ";
  ExpectPixels(Bits(s), 3, 2, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {6, 0, 0}, {5, 0, 0}, {4, 0, 0}});
}

TEST(SpbDecode, APictureOnePixelWideGoesDownOneValuePerRowAndLeavesThePaddingAlone) {
  std::string s = Num(1, 16) + Num(3, 16);
  s += Num(7, 8) + "110 " + Num(8, 8) + Num(9, 8) + Num(10, 8) + Num(11, 8);
  s += Num(0, 8) + "000 " + Num(0, 8) + "000 ";
  auto stream = Bits(s);
  auto size = SpbCheckedSize(stream);
  ASSERT_TRUE(size.has_value());
  const int stride = Dib24Stride(1);  // 4: three bytes of pixel, one of padding
  std::vector<uint8_t> rows(static_cast<size_t>(stride * 3), 0xEE);
  SpbDecodeInto(stream, *size, rows.data(), stride);
  // Bottom-up: the top row (7) is last in memory.
  EXPECT_EQ(rows, (std::vector<uint8_t>{9, 0, 0, 0xEE, 8, 0, 0, 0xEE, 7, 0, 0, 0xEE}));
}

TEST(SpbDecode, BitsPastTheEndReadAsOnesGivingACompleteGarbledPicture) {
  // 64 x 1: blue 5 and green 7 each with 16 repeat groups (144 bits in all); the red plane is
  // missing. Read as 1 bits it starts at 0xFF and every group is code 7, bit 1: 2-bit
  // differences of 3, each adding 2.
  std::string s = Num(64, 16) + Num(1, 16) + Num(5, 8);
  for (int i = 0; i < 16; ++i) s += "000 ";
  s += Num(7, 8);
  for (int i = 0; i < 16; ++i) s += "000 ";
  std::vector<uint8_t> stream = Bits(s);
  ASSERT_EQ(stream.size(), 18u);
  // The densest coding of 64 x 1 needs 200 bits: 25 bytes. Fewer are refused.
  std::vector<uint8_t> cut(stream);
  cut.resize(24, 0xFF);
  EXPECT_FALSE(SpbDecode(cut).has_value());
  stream.resize(25, 0xFF);
  std::vector<Bgr> expected;
  for (int x = 0; x < 64; ++x) expected.push_back({5, 7, static_cast<uint8_t>(0xFF + 2 * x)});
  ExpectPixels(stream, 64, 1, expected);
}

TEST(SpbDecode, RefusesEmptyPicturesAndSizesTheInputCannotHold) {
  struct Case {
    const char* what;
    std::vector<uint8_t> input;
  };
  std::vector<uint8_t> big = Bits(Num(65535, 16) + Num(65535, 16));
  big.resize(100000, 0);
  const Case cases[] = {
      {"width 0", Bits(Num(0, 16) + Num(5, 16) + std::string(200, '0'))},
      {"height 0", Bits(Num(5, 16) + Num(0, 16) + std::string(200, '0'))},
      {"no input: 65535 x 65535 from the 1 bits", {}},
      {"65535 x 65535 with 100,000 bytes", big},
  };
  for (const Case& c : cases) EXPECT_FALSE(SpbDecode(c.input).has_value()) << c.what;
}

std::vector<uint8_t> RandomRows(int w, int h, std::mt19937& rng, int kind) {
  const int stride = Dib24Stride(w);
  std::vector<uint8_t> rows(static_cast<size_t>(stride * h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * 3; ++x) {
      uint8_t v = 0;
      switch (kind) {
        case 0: v = static_cast<uint8_t>(rng()); break;                           // noise
        case 1: v = static_cast<uint8_t>(x + 3 * y + (rng() % 5)); break;         // gradient
        case 2: v = static_cast<uint8_t>(x % 3 == 0 ? 200 : 40); break;           // flat
        default: v = static_cast<uint8_t>((x / 9 + y / 4) % 2 ? 255 : 0); break;  // hard edges
      }
      rows[static_cast<size_t>(y * stride + x)] = v;
    }
  }
  return rows;
}

TEST(SpbRoundTrip, EncodedPicturesDecodeToTheSamePixels) {
  std::mt19937 rng(3);
  const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 5}, {64, 33}, {101, 17}};
  for (auto [w, h] : sizes) {
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<uint8_t> rows = RandomRows(w, h, rng, kind);
      std::vector<uint8_t> stream = SpbEncode(rows.data(), Dib24Stride(w), w, h);
      auto pic = SpbDecode(stream);
      ASSERT_TRUE(pic.has_value()) << w << "x" << h << " kind " << kind;
      EXPECT_EQ(pic->pixels, rows) << w << "x" << h << " kind " << kind;
    }
  }
}

TEST(SpbEncode, AFlatPictureTakesOnlyRepeatGroups) {
  const int w = 64, h = 64;
  std::vector<uint8_t> rows(static_cast<size_t>(Dib24Stride(w) * h), 90);
  // Per plane 8 bits and 1024 groups of 3 bits, after the 32-bit size.
  const size_t bits = 32 + 3 * (8 + 3 * 1024);
  EXPECT_EQ(SpbEncode(rows.data(), Dib24Stride(w), w, h).size(), (bits + 7) / 8);
}

}  // namespace
}  // namespace kv
