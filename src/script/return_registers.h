// The values commands leave for `getret`.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

// Values that commands leave for `getret`.
struct ReturnRegisters {
  int32_t number = 0;
  std::string text;
};

}  // namespace kv
