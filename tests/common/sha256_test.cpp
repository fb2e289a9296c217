// SHA-256 against published digests, and fed in pieces.
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

// Each case goes through Sha256Hex in one call, and the million-byte case runs the compression
// over many full 64-byte blocks.
TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the block, so the padding takes a second one.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
  }
}

// Each cut splits the same 300 bytes across two Update calls. The cuts sit around the 64-byte
// block edge (63, 64, 65) and at 55, so a partly filled buffer must carry over into the second
// call.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string data;
  // Because 7 is odd, i * 7 cast to a byte takes every value 0-255 once in the first 256 bytes.
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<char>(i * 7));
  for (size_t cut : {size_t{1}, size_t{55}, size_t{63}, size_t{64}, size_t{65}, size_t{200}}) {
    Sha256 sha;
    sha.Update(std::string_view(data).substr(0, cut));
    sha.Update(std::string_view(data).substr(cut));
    std::string hex;
    // Finish's bytes are turned into lowercase hex, high nibble first (0xba gives "ba"), to
    // compare with Sha256Hex.
    for (uint8_t b : sha.Finish()) {
      static constexpr char kDigits[] = "0123456789abcdef";
      hex += kDigits[b >> 4];
      hex += kDigits[b & 15];
    }
    EXPECT_EQ(hex, Sha256Hex(data)) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace kv
