// Numbered variables, arrays and aliases of the script language.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kv {

class SaveIo;

constexpr int kVariableCount = 4096;
constexpr int kMaxArrays = 4096;
constexpr int kMaxArrayDimensions = 20;
constexpr int kMaxAliases = 10000;

struct ArrayRecord {
  int number = 0;
  int dimensions = 0;
  std::array<int32_t, kMaxArrayDimensions> bounds{};  // highest allowed subscript of each
  std::vector<int32_t> elements;
};

struct NumAliasEntry {
  std::string name;
  int32_t value = 0;
};

struct StrAliasEntry {
  std::string name;
  std::string value;
};

struct Variables {
  std::array<int32_t, kVariableCount> num{};          // NumVar
  std::array<std::string, kVariableCount> str;        // StrVar (Shift_JIS)
  std::array<int32_t, kVariableCount> lower_limit{};  // IntLimits; -1 upper = no limits
  std::array<int32_t, kVariableCount> upper_limit{};
  int global_border = 200;  // GlobalBorder, kept within 0 ... 4096
  // Variables whose upper bound is set, so that clamping costs nothing when there are none.
  std::vector<int> limited;

  std::vector<ArrayRecord> arrays;               // NumArray, in declaration order
  std::unordered_map<int32_t, int> array_index;  // array number -> position in `arrays`
  std::vector<NumAliasEntry> num_aliases;
  std::vector<StrAliasEntry> str_aliases;
  // First definition of each alias name, for O(1) lookups that keep the first-match rule.
  std::unordered_map<std::string, int> num_alias_index;
  std::unordered_map<std::string, int> str_alias_index;

  void ClearLocals() {
    for (int i = 0; i < global_border && i < kVariableCount; ++i) {
      num[static_cast<size_t>(i)] = 0;
      str[static_cast<size_t>(i)].clear();
    }
  }
  void ClearGlobals() {
    for (int i = global_border; i < kVariableCount; ++i) {
      num[static_cast<size_t>(i)] = 0;
      str[static_cast<size_t>(i)].clear();
    }
  }
  void ResetLimits() {
    lower_limit.fill(-1);
    upper_limit.fill(-1);
    limited.clear();
  }
  // Sets the bounds of one variable (an upper bound of -1 removes both).
  void SetLimits(int index, int32_t low, int32_t high) {
    lower_limit[static_cast<size_t>(index)] = low;
    upper_limit[static_cast<size_t>(index)] = high;
    auto it = std::find(limited.begin(), limited.end(), index);
    if (high != -1 && it == limited.end()) limited.push_back(index);
    if (high == -1 && it != limited.end()) limited.erase(it);
  }
  // Applies IntLimits to every variable that has bounds: the upper bound first, then the lower.
  void ApplyIntLimits() {
    for (int i : limited) {
      auto k = static_cast<size_t>(i);
      if (num[k] > upper_limit[k]) num[k] = upper_limit[k];
      if (num[k] < lower_limit[k]) num[k] = lower_limit[k];
    }
  }
  void ClearAliasesAndArrays() {
    arrays.clear();
    array_index.clear();
    num_aliases.clear();
    str_aliases.clear();
    num_alias_index.clear();
    str_alias_index.clear();
  }
  // Variables below the global border: the ones a save file holds.
  int LocalCount() const { return std::clamp(global_border, 0, kVariableCount); }
  size_t ArrayElementCount() const {
    size_t n = 0;
    for (const ArrayRecord& a : arrays) n += a.elements.size();
    return n;
  }
};

// What a save file holds of the variables: those below the global border and every array.
struct VariablesRecord {
  std::vector<int32_t> nums;
  std::vector<std::string> strs;
  std::vector<int32_t> array_elements;  // every array, in declaration order
};

void Sync(Variables& v, VariablesRecord& saved, const SaveIo& io);

}  // namespace kv
