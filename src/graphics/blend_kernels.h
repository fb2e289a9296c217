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

// Colour-keyed rows of 24-bit pixels: pixels whose blue, green, red equal `key` (0xRRGGBB) are
// left alone; the others are copied (opacity < 0) or blended as ConstRow does.
void KeyRow(const uint8_t* s, uint8_t* d, int pixels, uint32_t key, int opacity);

// d[i] = d[i]*c/255 where c is blue, green, red of `rgb` (0xRRGGBB) in turn, from a pixel's start.
void TintRow(uint8_t* d, int pixels, uint32_t rgb);

// Every other byte (those whose index has parity `parity`): d = n*w/255 + o*(255-w)/255.
void FadeAlternateBytes(const uint8_t* n, const uint8_t* o, uint8_t* d, size_t bytes, int w, int parity);

// d = clear*(n*w/255 + o*(255-w)/255)/255 + white, bytewise (clear + white never pass 255).
void FadeUnderHaze(const uint8_t* n, const uint8_t* o, uint8_t* d, size_t bytes, int w, int clear, int white);

// One row of the soft mask wipe over `pixels` pixels (`m`: mask pixels, blue byte read; `done`:
// one flag per pixel). Pixels not done get w = threshold - m: none below 1, d = n*w/255 +
// o*(255-w)/255 up to 254, and from 255 on d = n and the pixel is done.
void SoftMaskRow(const uint8_t* n, const uint8_t* o, uint8_t* d, const uint8_t* m, uint8_t* done, int pixels,
                 int threshold);

// One row of the hard mask wipe: pixels whose mask (blue byte) is <= threshold take the new
// colour and their mask blue byte becomes 255.
void HardMaskRow(const uint8_t* n, uint8_t* d, uint8_t* m, int pixels, int threshold);

// Blue, green, red of a colour repeated over 48 bytes (16 pixels).
struct ColourBytes {
  uint8_t bytes[48];
  explicit ColourBytes(uint32_t rgb);
};

// The start of a row of glyph coverage `l` blended into `pixels` pixels of `d`: per channel
// t = colour*L/255, d = t + d*(255-L)/255; `layer` (may be null, else cleared beforehand)
// receives t. With `one_pixel_shadow` each pixel is first darkened by the coverage of the pixel
// on its left (d*(255-L)/255), and so is the pixel after the last done. Returns how many pixels
// were done (whole vector blocks; 0 without a vector path): the caller does the rest, which
// with `shadow_past_end` casts a shadow past the row.
int GlyphRow(const uint8_t* l, int pixels, uint8_t* d, uint8_t* layer, const ColourBytes& colour, bool one_pixel_shadow,
             bool shadow_past_end);

// Whether all `n` bytes are 0, looked at 16 at a time.
bool AllZero(const uint8_t* p, size_t n);

}  // namespace kv::blend
