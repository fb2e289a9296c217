// Bit streams for codec tests written as text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kv::testing {

// Bytes from a string of '0' and '1' (blanks ignored), most significant bit first, the last
// byte padded with 0 bits.
inline std::vector<uint8_t> Bits(std::string_view text) {
  std::vector<uint8_t> out;
  int n = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

}  // namespace kv::testing
