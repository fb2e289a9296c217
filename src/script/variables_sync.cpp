// The variables' and the call stack's part of saving and loading.
#include <algorithm>
#include <cstddef>

#include "common/save_io.h"
#include "script/call_stack.h"
#include "script/variables.h"

namespace kv {

// Loading copies back at most LocalCount() variables; a record with fewer entries leaves the
// remaining ones as they were. The strings are read at the same indices as the numbers.
void Sync(Variables& v, VariablesRecord& saved, const SaveIo& io) {
  const size_t locals = static_cast<size_t>(v.LocalCount());
  if (io.loading()) {
    // The record holds as many variables as the running script's border asked for.
    const size_t count = std::min(locals, saved.nums.size());
    for (size_t n = 0; n < count; ++n) {
      v.num[n] = saved.nums[n];
      v.str[n] = saved.strs[n];
    }
    // Every array's elements come from one flat list in declaration order. When the list runs out,
    // the remaining elements become 0, and surplus entries are ignored. For example, arrays of 3
    // and 2 elements with 4 saved values get the last element set to 0.
    size_t k = 0;
    for (ArrayRecord& a : v.arrays) {
      for (int32_t& element : a.elements) element = k < saved.array_elements.size() ? saved.array_elements[k++] : 0;
    }
    return;
  }
  // Saving writes exactly LocalCount() numbers and strings, then all array elements concatenated.
  saved.nums.assign(v.num.begin(), v.num.begin() + static_cast<std::ptrdiff_t>(locals));
  saved.strs.resize(locals);
  for (size_t n = 0; n < locals; ++n) saved.strs[n] = v.str[n];
  saved.array_elements.clear();
  for (const ArrayRecord& a : v.arrays)
    saved.array_elements.insert(saved.array_elements.end(), a.elements.begin(), a.elements.end());
}

// Loading takes the depth from the record's size, so `slots` must have room for every saved entry.
// Saving clamps a depth outside 0 ... kCallStackSize.
void Sync(CallStack& c, CallStackRecord& saved, const SaveIo& io) {
  if (io.loading()) {
    c.depth = static_cast<int>(saved.stack.size());
    std::copy(saved.stack.begin(), saved.stack.end(), c.slots.begin());
    return;
  }
  saved.stack.assign(c.slots.begin(), c.slots.begin() + std::clamp(c.depth, 0, kCallStackSize));
}

}  // namespace kv
