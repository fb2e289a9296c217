// The engine's random generator: the C library's rand() sequence (values 0 ... 32767) that games
// were written against, seeded from the clock at start. Owned by the Engine, so two engines
// draw independent sequences.
#pragma once

#include <cstdint>

namespace kv {

struct RandomGenerator {
  uint32_t state = 1;

  int Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

}  // namespace kv
