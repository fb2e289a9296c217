// SPB, the lossless coding of 24-bit pictures in KVA archives (compression code 1) and in
// loose ".spb" files.
//
// The stream, most significant bit first: width (16 bits), height (16 bits), then the blue,
// green and red planes one after the other in one bit stream. A plane starts with its
// top-left value (8 bits) and walks the picture from the top row down in a serpentine: row 0
// left to right, row 1 right to left, and so on. Values come in groups of four behind a 3-bit
// code: 0 repeats the current value four times; 7 and one more bit gives 1- or 2-bit
// differences; 1-6 give differences of 3-8 bits, where 8 bits are the value itself. A
// difference k adds (k + 1) / 2 when odd and subtracts k / 2 when even, modulo 256. The last
// group's values past the final pixel are decoded and dropped.
//
// Reading past the end of the input yields 1 bits, so a slightly cut stream still gives a
// complete (garbled) picture, as it always has.
//
// Choices this decoder makes where the stream alone does not decide:
// - A width or height of 0 is refused: there is no picture to fill.
// - A picture one pixel wide walks straight down, one value per row (the walk position after
//   the first value already lies outside the row, so it moves to the next one at once).
// - A header that promises more pixels than the input could describe even at the densest
//   coding (3 bits per four values) is refused before anything is allocated, so a lying size
//   such as 65535 x 65535 costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv {

struct SpbSize {
  int width = 0;
  int height = 0;
};

// A decoded picture in the layout of a Windows 24-bit DIB: rows bottom-up (the top row last in
// memory), blue, green, red bytes per pixel, each row padded to a multiple of 4 bytes with
// zero bytes.
struct Dib24Picture {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  std::vector<uint8_t> pixels;
};

// Bytes per row of a 24-bit DIB.
constexpr int Dib24Stride(int width) { return ((width * 24 + 31) / 32) * 4; }

// The size an SPB stream declares, or nullopt when it is refused (see above).
std::optional<SpbSize> SpbCheckedSize(std::span<const uint8_t> input);

// Decodes into caller-owned bottom-up rows (`bits` points at the bottom row, `stride` bytes
// apart) of exactly the size SpbCheckedSize returned; padding bytes are not touched.
void SpbDecodeInto(std::span<const uint8_t> input, SpbSize size, uint8_t* bits, ptrdiff_t stride);

// The most bytes a stream of this size can take (every group of four at its widest coding,
// header included); the decoder never reads past them.
uint64_t SpbMaxStreamBytes(int width, int height);
// SpbCheckedSize and SpbDecodeInto into a new picture.
std::optional<Dib24Picture> SpbDecode(std::span<const uint8_t> input);

// Encodes bottom-up 24-bit rows of the given size (1-65535 each way) as an SPB stream,
// choosing for every group the shortest code.
std::vector<uint8_t> SpbEncode(const uint8_t* bits, ptrdiff_t stride, int width, int height);

}  // namespace kv
