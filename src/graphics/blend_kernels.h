// Row kernels of the blends DrawSprite spends its time in. Each has a vector path (SSSE3 or
// AVX2, chosen once at run time) and gives exactly what the table would: x / 255 rounded down
// is (x * 0x8081) >> 23 for every product of two bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv::blend {

// Alpha rows: `mask` points at the mask pixels (3 bytes each; the blue byte is the weight m).
// opacity < 0: d = s*(255-m)/255 + d*m/255. Otherwise a = (255-m)*o/255 and
// d = s*a/255 + d*(255-a)/255.
void AlphaRow(const uint8_t* s, const uint8_t* mask, uint8_t* d, int pixels, int opacity);

// d = s*o/255 + d*(255-o)/255 over `bytes` bytes.
void ConstRow(const uint8_t* s, uint8_t* d, size_t bytes, int opacity);

// out = a*b/255 over n bytes.
void MulBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n);

}  // namespace kv::blend
