// The return stack shared by gosub, defsub, for, textgosub, pretextgosub, selgosub and rgosub.
#pragma once

#include <array>
#include <cstdint>

namespace kv {

constexpr int kCallStackSize = 1000;

struct CallStack {
  std::array<int32_t, kCallStackSize> slots{};
  int depth = 0;
};

}  // namespace kv
