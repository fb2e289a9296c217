// SPB: random streams decoded (refused sizes, 1-pixel-wide pictures, truncated planes), and
// random small pictures through the encoder and back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/spb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  // A decoded picture must have both sides positive and exactly stride times height pixel bytes.
  if (auto pic = kv::SpbDecode(input)) {
    if (pic->width < 1 || pic->height < 1) __builtin_trap();
    if (pic->pixels.size() != static_cast<size_t>(pic->stride) * static_cast<size_t>(pic->height)) __builtin_trap();
  }

  // The round trip needs two size bytes and at least one byte to paint with.
  if (size < 3) return 0;
  // Both sides fall in 1..40.
  const int w = 1 + data[0] % 40;
  const int h = 1 + data[1] % 40;
  const int stride = kv::Dib24Stride(w);
  std::vector<uint8_t> rows(static_cast<size_t>(stride * h), 0);
  // Pixel bytes cycle through data[2..]; padding bytes stay zero, because the comparison below
  // covers whole rows.
  size_t k = 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * 3; ++x) {
      rows[static_cast<size_t>(y * stride + x)] = data[k];
      if (++k == size) k = 2;
    }
  }
  std::vector<uint8_t> stream = kv::SpbEncode(rows.data(), stride, w, h);
  auto back = kv::SpbDecode(stream);
  // Decoding the encoder's stream must give back every byte of the rows, padding included.
  if (!back || back->pixels != rows) __builtin_trap();
  return 0;
}
