// The return stack shared by gosub, defsub, for, textgosub, pretextgosub, selgosub and rgosub.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kv {

class SaveIo;

constexpr int kCallStackSize = 1000;

struct CallStack {
  std::array<int32_t, kCallStackSize> slots{};
  int depth = 0;
};

// The call stack a save file may hold; a deeper one cannot be restored.
constexpr int32_t kMaxSavedStackDepth = 1000;

// What a save file holds of the call stack.
struct CallStackRecord {
  std::vector<int32_t> stack;  // return positions, oldest first
  bool stack_damaged = false;  // the stored depth was not a possible one
};

void Sync(CallStack& c, CallStackRecord& saved, const SaveIo& io);

}  // namespace kv
