// LZSS: hand-assembled streams with their expected bytes, the ring's start state and carry-over,
// input limits and output capacity, and round trips through the encoder.
#include "archive/lzss.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/bit_string.h"

namespace kv {
namespace {

using testing::Bits;

std::string Decode(const std::vector<uint8_t>& in, uint64_t limit, LzssRing& ring, size_t capacity = 4096) {
  std::vector<uint8_t> out(capacity);
  size_t n = LzssDecode(in, limit, ring, out.data(), out.size());
  return std::string(out.begin(), out.begin() + static_cast<ptrdiff_t>(n));
}

std::string Decode(const std::vector<uint8_t>& in) {
  LzssRing ring;
  return Decode(in, in.size(), ring);
}

TEST(LzssDecode, HandAssembledStreams) {
  struct Case {
    const char* what;
    std::string bits;
    std::string expected;
  };
  const Case cases[] = {
      {"two literals", "1 01100001 1 01100010", "ab"},
      {"a reference to position 0 at the start copies the starting spaces", "0 00000000 0000", "  "},
      {"length code 15 copies 17 bytes", "0 00000101 1111", std::string(17, ' ')},
      // 'x' lands at 239; a copy from 239 repeats the byte it has just written.
      {"an overlapping copy repeats what it writes", "1 01111000 0 11101111 1111", std::string(18, 'x')},
      // Position 255 is still zero: no decode has written it yet.
      {"a copy wraps from position 255 to 0", "1 01110001 0 11111111 0001", std::string("q\0  ", 4)},
      {"a flag with no room for its literal ends the stream", "1 0110000", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(Bits(c.bits)), c.expected) << c.what;
}

TEST(LzssDecode, ALiteralFollowedByAReferenceCutByTheLimitGivesTheLiteral) {
  // 0xFF 0x80: flag 1, literal 0xFF, then flag 0 starts a reference that the limit of 2
  // bytes cuts short: dropped.
  LzssRing ring;
  EXPECT_EQ(Decode({0xFF, 0x80}, 2, ring), "\xFF");
  // The same bytes followed by more input, with the limit still 2: the limit ends it.
  EXPECT_EQ(Decode({0xFF, 0x80, 0x00, 0x00}, 2, ring), "\xFF");
  // Without the limit the reference completes: position 0, length code 0 -> two spaces.
  EXPECT_EQ(Decode({0xFF, 0x80, 0x00, 0x00}, 4, ring), "\xFF  ");
}

TEST(LzssDecode, EmptyInputOrZeroLimitDecodesNothing) {
  LzssRing ring;
  EXPECT_EQ(Decode({}, 100, ring), "");
  EXPECT_EQ(Decode(Bits("1 01100001"), 0, ring), "");
}

TEST(LzssDecode, RingPositionsFrom239KeepWhatThePreviousDecodeLeft) {
  LzssRing ring;
  // 20 literals: positions 239-255 get "ABCDEFGHIJKLMNOPQ", then 0-2 get "RST".
  std::string literals;
  for (char c = 'A'; c < 'A' + 20; ++c) {
    literals += "1 ";
    for (int b = 7; b >= 0; --b) literals += ((c >> b) & 1) ? '1' : '0';
  }
  EXPECT_EQ(Decode(Bits(literals), 100, ring), "ABCDEFGHIJKLMNOPQRST");
  // The next decode sees spaces again at 0-238 but the old bytes at 239-255.
  auto copy = Bits("0 11101111 1111  0 00000000 0001");
  EXPECT_EQ(Decode(copy, copy.size(), ring), "ABCDEFGHIJKLMNOPQ   ");
  // A fresh ring has zeros there.
  LzssRing fresh;
  EXPECT_EQ(Decode(copy, copy.size(), fresh), std::string(17, '\0') + "   ");
}

TEST(LzssDecode, OutputStopsAtTheCapacityWhileTheRingGoesOn) {
  LzssRing ring;
  // 'z', then 17 copies of it from position 239 (18 bytes), then a copy of 2 bytes from 255.
  auto in = Bits("1 01111010 0 11101111 1111 0 11111111 0000");
  std::vector<uint8_t> out(10 + 8, 0xEE);
  size_t n = LzssDecode(in, in.size(), ring, out.data(), 10);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 10), std::string(10, 'z'));
  for (size_t i = 10; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "byte " << i << " written past the capacity";
  // The ring took all 20 bytes: positions 239-255 and 0-2 hold 'z'.
  EXPECT_EQ(ring.bytes[255], 'z');
  EXPECT_EQ(ring.bytes[2], 'z');
}

TEST(LzssDecode, DecodeAllGrowsPastAnUnderstatedSizeAndIgnoresAnOverstatedOne) {
  auto in = Bits("1 01111010 0 11101111 1111");  // 18 'z'
  LzssRing ring;
  EXPECT_EQ(LzssDecodeAll(in, in.size(), ring, 1).size(), 18u);
  // A claimed size of 4 GiB allocates no more than the input could produce.
  std::vector<uint8_t> out = LzssDecodeAll(in, in.size(), ring, UINT32_MAX);
  EXPECT_EQ(out.size(), 18u);
  EXPECT_LE(out.capacity(), LzssMaxOutput(in.size()));
}

// The format's decoder written plainly, one bit at a time, every byte through the ring.
struct ModelDecode {
  std::vector<uint8_t> out;
  LzssRing ring;
};
ModelDecode DecodeByModel(const std::vector<uint8_t>& in, size_t capacity, const LzssRing& start) {
  ModelDecode m{{}, start};
  for (int p = 0; p < kLzssStartPosition; ++p) m.ring.bytes[static_cast<size_t>(p)] = ' ';
  size_t bit = 0;
  auto take = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) v = v << 1 | ((in[bit / 8] >> (7 - bit % 8)) & 1);
    return v;
  };
  uint8_t w = kLzssStartPosition;
  auto put = [&](uint8_t b) {
    m.ring.bytes[w++] = b;
    if (m.out.size() < capacity) m.out.push_back(b);
  };
  const size_t bits = in.size() * 8;
  while (bit < bits) {
    if (take(1) == 1) {
      if (bits - bit < 8) break;
      put(static_cast<uint8_t>(take(8)));
    } else {
      if (bits - bit < 12) break;
      const uint8_t p = static_cast<uint8_t>(take(8));
      const int length = static_cast<int>(take(4)) + kLzssMinMatch;
      for (int k = 0; k < length; ++k) put(m.ring.bytes[static_cast<uint8_t>(p + k)]);
    }
  }
  return m;
}

// Streams of every token mix (short and long copies, copies that overlap what they write at
// every distance), decoded into buffers that cut the output anywhere and into a growing one,
// each after a decode that left its ring behind: the same bytes and the same ring as the model.
TEST(LzssDecode, MatchesThePlainDecoderOnRandomStreams) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    // Most rounds have three 0 bits in four, so most tokens are references.
    std::vector<uint8_t> in(static_cast<size_t>(rng() % 3000));
    for (auto& b : in) b = static_cast<uint8_t>(round % 3 == 0 ? rng() : rng() & rng());
    LzssRing before;
    for (auto& b : before.bytes) b = static_cast<uint8_t>(rng());
    const size_t capacities[] = {0, 255, 256, 300, static_cast<size_t>(rng() % 20000), 1 << 20};
    for (size_t capacity : capacities) {
      const ModelDecode model = DecodeByModel(in, capacity, before);
      LzssRing ring = before;
      std::vector<uint8_t> out(capacity);
      out.resize(LzssDecode(in, in.size(), ring, out.data(), out.size()));
      ASSERT_EQ(out, model.out) << "round " << round << ", capacity " << capacity;
      ASSERT_EQ(ring.bytes, model.ring.bytes) << "round " << round << ", capacity " << capacity;
    }
    const ModelDecode model = DecodeByModel(in, SIZE_MAX, before);
    LzssRing ring = before;
    ASSERT_EQ(LzssDecodeAll(in, in.size(), ring, rng() % 64), model.out) << "round " << round;
    ASSERT_EQ(ring.bytes, model.ring.bytes) << "round " << round;
  }
}

// Data of many kinds, each decoded with a ring full of leftovers: the encoder must not lean
// on ring positions the stream has not written.
TEST(LzssRoundTrip, EncodedDataDecodesToItselfWhateverTheRingHeld) {
  std::mt19937 rng(7);
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back({});
  inputs.push_back({'a'});
  inputs.push_back({' ', ' '});
  inputs.push_back(std::vector<uint8_t>(17, ' '));
  inputs.push_back(std::vector<uint8_t>(5000, 0));
  std::vector<uint8_t> random(3000), text, picture;
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  inputs.push_back(random);
  for (int i = 0; i < 400; ++i) {
    std::string line = "line " + std::to_string(i % 37) + " of the script, some words repeat\r\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  inputs.push_back(text);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) picture.push_back(static_cast<uint8_t>((x / 8 + y) ^ (rng() & 3)));
  }
  inputs.push_back(picture);

  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto& data = inputs[i];
    std::vector<uint8_t> packed = LzssEncode(data);
    LzssRing ring;
    ring.bytes.fill(0xA5);
    std::vector<uint8_t> out = LzssDecodeAll(packed, packed.size(), ring, data.size());
    EXPECT_EQ(out, data) << "input " << i;
  }
}

TEST(LzssEncode, LongRunsTakeOneReferencePer17Bytes) {
  std::vector<uint8_t> zeros(17 * 600, 0);
  std::vector<uint8_t> packed = LzssEncode(zeros);
  // One literal, then references of 13 bits; nothing wasted on literals or short copies.
  const size_t bits = 9 + 13 * ((zeros.size() - 1 + 16) / 17);
  EXPECT_LE(packed.size(), (bits + 7) / 8);
  // Random bytes cannot be packed: a literal per byte, nothing more.
  std::mt19937 rng(1);
  std::vector<uint8_t> random(8000);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  EXPECT_LE(LzssEncode(random).size(), (random.size() * 9 + 7) / 8);
}

}  // namespace
}  // namespace kv
