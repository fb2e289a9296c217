// Declared integer arrays: declaration, subscript checks and element access.
#include "script/arrays.h"

#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {
// Elements one array may hold; a declaration beyond it is refused rather than attempted.
constexpr int64_t kMaxArrayElements = int64_t{1} << 26;
}  // namespace

// The pointer points into the arrays vector, so a later ArrayDeclare may move every element; use
// it before declaring anything else. The index map holds each array's position in that vector.
ArrayRecord* FindArray(Engine& e, int32_t number) {
  auto it = e.vars.array_index.find(number);
  return it == e.vars.array_index.end() ? nullptr : &e.vars.arrays[static_cast<size_t>(it->second)];
}

// The subscripts are read without checks, and any count up to kMaxArrayDimensions is accepted.
// With kDeclared, the count must equal the declared dimensions. With kRow, it must be one fewer.
// Only the upper bound of each subscript is checked here; a negative one is caught later, at
// element access.
ArrayRef ReadArrayRef(Engine& e, ArrayCheck check) {
  auto& s = e.script;
  ArrayRef ref;
  ref.number = ReadNumberTerm(e);
  SkipBlanks(e);
  while (s.Cur() == '[') {
    ++s.pos;
    int32_t sub = ReadNumber(e);
    SkipBlanks(e);
    if (s.Cur() != ']') ScriptError(e, msg::kTitleError, msg::kMsgBadArrayRef);
    ++s.pos;
    if (ref.count == kMaxArrayDimensions) ScriptError(e, msg::kTitleError, msg::kMsgBadSubscripts);
    ref.subscripts[static_cast<size_t>(ref.count++)] = sub;
  }
  // A -1 is written after the last subscript read; the extra array slot exists for it.
  ref.subscripts[static_cast<size_t>(ref.count)] = -1;
  if (check != ArrayCheck::kNone) {
    ArrayRecord* rec = FindArray(e, ref.number);
    // An undeclared array gives a wanted count of -1, or -2 with kRow. No count read can match
    // that, so the error is raised before `rec` is dereferenced below.
    int want = rec ? rec->dimensions : -1;
    if (check == ArrayCheck::kRow) --want;
    if (ref.count != want) ScriptError(e, msg::kTitleError, msg::kMsgBadSubscripts);
    for (int k = 0; k < ref.count; ++k) {
      int32_t sub = ref.subscripts[static_cast<size_t>(k)];
      int32_t bound = rec->bounds[static_cast<size_t>(k)];
      if (sub > bound) {
        ScriptError(e, msg::kTitleError,
                    FormatMessage(msg::kMsgSubscriptRange,
                                  {std::to_string(k + 1), std::to_string(bound), std::to_string(sub)}));
      }
    }
  }
  return ref;
}

// Each bound is the highest allowed subscript, so a dimension holds bound+1 elements. For example,
// bounds {9,4} give 10*5 = 50 elements. With no bounds, the array holds one element.
void ArrayDeclare(Engine& e, int32_t number, const int32_t* bounds, int count) {
  if (FindArray(e, number) != nullptr) ScriptError(e, msg::kTitleError, msg::kMsgArrayRedeclared);
  if (count > kMaxArrayDimensions) ScriptError(e, msg::kTitleError, msg::kMsgTooManyDimensions);
  if (static_cast<int>(e.vars.arrays.size()) >= kMaxArrays) ScriptError(e, msg::kTitleError, msg::kMsgTooManyArrays);
  ArrayRecord rec;
  rec.number = number;
  rec.dimensions = count;
  int64_t elements = 1;
  for (int k = 0; k < count; ++k) {
    if (bounds[k] < 0)
      ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgNegativeSubscript, {std::to_string(bounds[k])}));
    rec.bounds[static_cast<size_t>(k)] = bounds[k];
    elements *= int64_t{bounds[k]} + 1;
    // The limit is checked after every factor. The running product stays at most 2^26 before each
    // multiply, and a factor is at most 2^31, so the int64 never overflows.
    if (elements > kMaxArrayElements) ScriptError(e, msg::kTitleError, msg::kMsgArrayTooLarge);
  }
  rec.elements.assign(static_cast<size_t>(elements), 0);
  // The index is taken before push_back, so it is the new record's position.
  e.vars.array_index.emplace(number, static_cast<int>(e.vars.arrays.size()));
  e.vars.arrays.push_back(std::move(rec));
}

namespace {
// The offset is row-major. For bounds {2,3} and subscripts {1,2}: k=0 gives 0*3+1 = 1, and k=1
// gives 1*4+2 = 6. Subscripts past the declared dimensions are ignored.
size_t ElementIndex(Engine& e, const ArrayRecord& rec, const ArrayRef& ref) {
  if (ref.count < rec.dimensions) ScriptError(e, msg::kTitleError, msg::kMsgBadSubscripts);
  int64_t index = 0;
  for (int k = 0; k < rec.dimensions; ++k) {
    int32_t sub = ref.subscripts[static_cast<size_t>(k)];
    int32_t bound = rec.bounds[static_cast<size_t>(k)];
    if (sub < 0) ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgNegativeSubscript, {std::to_string(sub)}));
    if (sub > bound) {
      ScriptError(
          e, msg::kTitleError,
          FormatMessage(msg::kMsgSubscriptRange, {std::to_string(k + 1), std::to_string(bound), std::to_string(sub)}));
    }
    index = index * (int64_t{bound} + 1) + sub;
  }
  return static_cast<size_t>(index);
}
}  // namespace

int32_t ArrayGet(Engine& e, const ArrayRef& ref) {
  ArrayRecord* rec = FindArray(e, ref.number);
  if (rec == nullptr) ScriptError(e, msg::kTitleError, msg::kMsgUndeclaredArray);
  return rec->elements[ElementIndex(e, *rec, ref)];
}

void ArraySet(Engine& e, const ArrayRef& ref, int32_t value) {
  ArrayRecord* rec = FindArray(e, ref.number);
  if (rec == nullptr) ScriptError(e, msg::kTitleError, msg::kMsgUndeclaredArray);
  rec->elements[ElementIndex(e, *rec, ref)] = value;
}

}  // namespace kv
