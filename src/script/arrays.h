// Declared integer arrays (?n[..]).
#pragma once

#include <array>
#include <cstdint>

#include "script/variables.h"

namespace kv {

struct Engine;

enum class ArrayCheck { kNone = 0, kDeclared = 1, kRow = 2 };

struct ArrayRef {
  int32_t number = 0;
  int count = 0;  // subscripts read
  std::array<int32_t, kMaxArrayDimensions + 1> subscripts{};
};

// Reads an array number and its bracketed subscripts at the script position.
ArrayRef ReadArrayRef(Engine& e, ArrayCheck check);
void ArrayDeclare(Engine& e, int32_t number, const int32_t* bounds, int count);
int32_t ArrayGet(Engine& e, const ArrayRef& ref);
void ArraySet(Engine& e, const ArrayRef& ref, int32_t value);
// The declaration of an array, or nullptr.
ArrayRecord* FindArray(Engine& e, int32_t number);

}  // namespace kv
