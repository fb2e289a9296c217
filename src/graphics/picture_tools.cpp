// The picture tools.
#include "graphics/picture_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "common/charset.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "graphics/compositor.h"
#include "graphics/glyphs.h"
#include "graphics/image_codecs.h"
#include "graphics/image_loader.h"
#include "graphics/offscreen.h"
#include "graphics/pixel_ops.h"
#include "graphics/save_bmp.h"
#include "host/engine.h"
#include "script/reader.h"

namespace kv {

namespace {

// The same bitmap at 24 bits (8-bit pictures through their palette).
DibBitmap To24(const DibBitmap& in) {
  // A 24-bit input is returned as a copy; otherwise each palette index is looked up and its blue,
  // green, red bytes copied. If CreateDib refuses the size, the result has present false, which
  // callers test.
  if (in.bit_count == 24) return in;
  DibBitmap out;
  if (!CreateDib(out, in.width, in.height, 24)) return out;
  for (int y = 0; y < in.height; ++y) {
    const uint8_t* src = in.Row(y);
    uint8_t* dst = out.Row(y);
    for (int x = 0; x < in.width; ++x) std::memcpy(dst + x * 3, in.palette.data() + size_t{src[x]} * 4, 3);
  }
  return out;
}

void ToolWarning(Engine& e, std::string_view tool, std::string_view file, std::string_view why) {
  // Warnings read as tool: file: reason.
  e.platform.Warning(std::string(tool) + ": " + std::string(file) + ": " + std::string(why));
}

// A BMP file by name (the writable folder first, where earlier tool output lands), at 24 bits.
std::optional<DibBitmap> ReadBmpFile(Engine& e, std::string_view tool, std::string_view name) {
  auto bytes = e.files.ReadWritable(name);
  if (!bytes) {
    ToolWarning(e, tool, name, "not found");
    return std::nullopt;
  }
  DecodedPicture picture;
  if (!DecodeBmp(*bytes, picture)) {
    ToolWarning(e, tool, name, "not a BMP picture");
    return std::nullopt;
  }
  // A conversion that yields no bitmap is dropped without a further warning.
  DibBitmap out = To24(picture.bitmap);
  if (!out.present) return std::nullopt;
  return out;
}

bool WriteBmp(Engine& e, std::string_view tool, const DibBitmap& bitmap, std::string_view name) {
  if (SaveBmp(e, bitmap, name)) return true;
  ToolWarning(e, tool, name, "could not be written");
  return false;
}

// Copies a w x h block from (sx, sy) of `src` to (dx, dy) of `dst` (both 24-bit, in range).
void CopyBlock(const DibBitmap& src, int sx, int sy, DibBitmap& dst, int dx, int dy, int w, int h) {
  // Nothing is clipped: callers must keep both blocks inside their bitmaps, which must both be 3
  // bytes per pixel.
  for (int y = 0; y < h; ++y) {
    std::memcpy(dst.Row(dy + y) + static_cast<size_t>(dx) * 3, src.Row(sy + y) + static_cast<size_t>(sx) * 3,
                static_cast<size_t>(w) * 3);
  }
}

void BwToAlpha(Engine& e, std::string_view tool, bool white_given, bool trim) {
  const std::string name = ReadString(e);
  // The black render is name_b.bmp; the white one is name_w.bmp when given, or else a pure white
  // picture of the black one's size.
  auto black = ReadBmpFile(e, tool, name + "_b.bmp");
  if (!black) return;
  std::optional<DibBitmap> white;
  if (white_given) {
    white = ReadBmpFile(e, tool, name + "_w.bmp");
    if (!white) return;
  } else {
    white.emplace();
    if (!CreateDib(*white, black->width, black->height, 24)) return;
    // With this all-white partner, each pixel's mask works out to 255 minus its mean channel value
    // in the black render, so black turns clear and white opaque.
    std::fill(white->bits.begin(), white->bits.end(), uint8_t{255});
  }
  DibBitmap out;
  // Only a supplied white file can fail this check, since a made-up one copies the black one's
  // size.
  if (white->width != black->width || white->height != black->height) {
    ToolWarning(e, tool, name, "the black and white pictures differ in size");
    return;
  }
  if (!BlackWhiteToAlpha(*black, *white, trim, out)) {
    ToolWarning(e, tool, name, "nothing opaque is left");
    return;
  }
  // The result goes to the out folder under the picture's name.
  WriteBmp(e, tool, out, "out\\" + name + ".bmp");
}

// One cell of coverage (0-255 per pixel, top-down rows) of a character rendered at three times
// its size and averaged back.
std::vector<uint8_t> CharacterCoverage(Engine& e, const GlyphFont& font, uint8_t first, uint8_t second) {
  // The scratch grey image is three times the cell in each direction; each output pixel is the
  // mean of its 3 × 3 block, e.g. nine samples summing to 1530 give 170.
  const int w = font.cell_w, h = font.cell_h, sw = 3 * w, sh = 3 * h;
  std::vector<uint8_t> scratch(static_cast<size_t>(sw) * static_cast<size_t>(sh), 0);
  GreyImage image{sw, sh, scratch.data()};
  GlyphSourceOf(e.glyphs).Render(font, first, second, image);
  std::vector<uint8_t> cover(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) sum += image.Row(3 * y + j)[3 * x + i];
      }
      cover[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = static_cast<uint8_t>(sum / 9);
    }
  }
  return cover;
}

// Caps each side of a tool character cell, which bounds the scratch image at 9 × cell width ×
// height bytes (the cell width doubles for wide characters).
constexpr int kMaxToolTextCell = 512;

}  // namespace

bool BlackWhiteToAlpha(const DibBitmap& black, const DibBitmap& white, bool trim, DibBitmap& out) {
  const int w = black.width, h = black.height;
  // Both pictures must be 24-bit and of the same size; otherwise false is returned and out is not
  // made.
  if (!black.present || black.bit_count != 24 || white.bit_count != 24 || white.width != w || white.height != h) {
    return false;
  }
  std::vector<uint8_t> mask(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* b = black.Row(y);
    const uint8_t* wh = white.Row(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* pb = b + x * 3;
      const uint8_t* pw = wh + x * 3;
      int m = 0;
      // Pixels identical in both renders keep mask 0, opaque; otherwise the mask is the mean
      // brightness gained from black to white, e.g. black (0,0,0) against white (255,255,255)
      // gives 255, fully clear.
      if (std::memcmp(pb, pw, 3) != 0) {
        // A white render darker than the black one is no coverage at all: opaque.
        m = std::clamp(((pw[0] + pw[1] + pw[2]) - (pb[0] + pb[1] + pb[2])) / 3, 0, 255);
      }
      mask[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = static_cast<uint8_t>(m);
    }
  }
  auto at = [&](int x, int y) {
    return mask[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  };
  auto column_clear = [&](int x) {
    for (int y = 0; y < h; ++y) {
      if (at(x, y) != 255) return false;
    }
    return true;
  };
  auto line_clear = [&](int y) {
    for (int x = 0; x < w; ++x) {
      if (at(x, y) != 255) return false;
    }
    return true;
  };
  // s counts the columns trimmed from each side and t the lines trimmed from the top; the bottom
  // is never trimmed.
  int s = 0, t = 0;
  if (trim) {
    while (s < w / 2 && column_clear(s) && column_clear(w - 1 - s)) ++s;
    while (t < h && line_clear(t)) ++t;
  }
  // Trimming everything leaves ow or oh at 0, which is reported as failure.
  const int ow = w - 2 * s, oh = h - t;
  // The output holds the colour block on the left and its mask on the right, each ow wide, the
  // layout trans::kAlpha describes.
  if (ow <= 0 || oh <= 0 || !CreateDib(out, 2 * ow, oh, 24)) return false;
  for (int y = 0; y < oh; ++y) {
    uint8_t* row = out.Row(y);
    std::memcpy(row, black.Row(t + y) + static_cast<size_t>(s) * 3, static_cast<size_t>(ow) * 3);
    // The mask byte goes into all three channels, giving grey.
    for (int x = 0; x < ow; ++x) std::memset(row + static_cast<size_t>(ow + x) * 3, at(s + x, t + y), 3);
  }
  return true;
}

void DrawToolText(Engine& e, DibBitmap& dst, int x, int y, std::string_view text, std::string_view face, int char_w,
                  int char_h, uint32_t rgb) {
  if (!dst.present || dst.bit_count != 24 || char_w <= 0 || char_h <= 0 || char_w > kMaxToolTextCell ||
      char_h > kMaxToolTextCell) {
    return;
  }
  // 0xRRGGBB is split into blue, green, red order to match the pixel bytes.
  const uint8_t colour[3] = {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                             static_cast<uint8_t>(rgb >> 16)};
  int64_t pen = x;
  // Characters stop once the pen reaches the right edge; one starting left of it may be partly
  // clipped.
  for (size_t k = 0; k < text.size() && pen < dst.width; ++k) {
    const uint8_t first = static_cast<uint8_t>(text[k]);
    // A lead byte of the configured encoding pairs with the next byte into one character drawn
    // twice as wide; a lead byte at the end of the text is drawn alone.
    const bool wide = IsLeadByte(e.compat.encoding, first) && k + 1 < text.size();
    const uint8_t second = wide ? static_cast<uint8_t>(text[++k]) : 0;
    const int cell_w = wide ? 2 * char_w : char_w;
    // A font is built for each character because wide and single characters need different cell
    // widths.
    const GlyphFont font{MapFaceName(face), cell_w, char_h, false, false};
    const std::vector<uint8_t> cover = CharacterCoverage(e, font, first, second);
    for (int j = 0; j < char_h; ++j) {
      // Positions are in 64 bits and clipped pixel by pixel, so text may start off the bitmap on
      // any side.
      const int64_t py = int64_t{y} + j;
      if (py < 0 || py >= dst.height) continue;
      uint8_t* row = dst.Row(static_cast<int>(py));
      for (int i = 0; i < cell_w; ++i) {
        const int64_t px = pen + i;
        if (px < 0 || px >= dst.width) continue;
        const int a = cover[static_cast<size_t>(j) * static_cast<size_t>(cell_w) + static_cast<size_t>(i)];
        uint8_t* p = row + px * 3;
        // Coverage a weighs the text colour against the existing pixel, which gets 255 - a: full
        // coverage gives the text colour, none leaves the pixel.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(Mul(colour[c], a) + Mul(p[c], 255 - a));
      }
    }
    pen += cell_w;
  }
}

// bw2a and bw2a3 read both renders, bw2a2 only the black one; bw2a3 keeps the clear borders.
void cmd_bw2a(Engine& e) { BwToAlpha(e, "bw2a", true, true); }
void cmd_bw2a2(Engine& e) { BwToAlpha(e, "bw2a2", false, true); }
void cmd_bw2a3(Engine& e) { BwToAlpha(e, "bw2a3", true, false); }

void cmd_bmpcut(Engine& e) {
  const std::string name = ReadString(e);
  ExpectComma(e);
  const int32_t nx = ReadNumber(e);
  ExpectComma(e);
  const int32_t ny = ReadNumber(e);
  SpriteImage picture;
  LoadImage(e, picture, name);
  if (!picture.HasBitmap()) {
    ToolWarning(e, "bmpcut", name, "no picture");
    return;
  }
  if (nx <= 0 || ny <= 0) {
    ToolWarning(e, "bmpcut", name, "the numbers of columns and rows must be positive");
    return;
  }
  const DibBitmap source = To24(picture.bitmap);
  // Tiles are cut within the width of one cell (half of it for an alpha picture), and leftover
  // pixels at the right and bottom are dropped; e.g. a 100 × 50 single-cell picture with nx 3 and
  // ny 2 gives 33 × 25 tiles.
  const int tw = picture.CellWidth() / nx, th = picture.Height() / ny;
  if (tw <= 0 || th <= 0) {
    ToolWarning(e, "bmpcut", name, "tiles would be empty");
    return;
  }
  DibBitmap tile;
  if (!CreateDib(tile, tw, th, 24)) return;
  for (int r = 0; r < ny; ++r) {
    for (int c = 0; c < nx; ++c) {
      // The one tile bitmap is refilled and written for each position.
      CopyBlock(source, c * tw, r * th, tile, 0, 0, tw, th);
      // Files are named by column then row number, e.g. name a, column 1, row 2 gives _a12.bmp;
      // the first failed write ends the loop.
      if (!WriteBmp(e, "bmpcut", tile, "_" + name + std::to_string(c) + std::to_string(r) + ".bmp")) return;
    }
  }
}

void cmd_chainbmp(Engine& e) {
  const std::string name = ReadString(e);
  auto added = ReadBmpFile(e, "chainbmp", name);
  if (!added) return;
  std::optional<DibBitmap> old;
  // out.bmp accumulates: when missing it becomes the added picture, and when present the added one
  // is joined on its right.
  if (auto bytes = e.files.ReadWritable("out.bmp")) {
    DecodedPicture picture;
    if (!DecodeBmp(*bytes, picture)) {
      // Not replaced: it may be something the author wants to keep.
      ToolWarning(e, "chainbmp", "out.bmp", "not a BMP picture");
      return;
    }
    old = To24(picture.bitmap);
  }
  if (!old) {
    WriteBmp(e, "chainbmp", *added, "out.bmp");
    return;
  }
  DibBitmap joined;
  // The joined picture takes the added picture's height: taller old content is cut at the bottom,
  // shorter leaves black below it.
  if (!CreateDib(joined, old->width + added->width, added->height, 24)) {
    ToolWarning(e, "chainbmp", name, "the joined picture would be too large");
    return;
  }
  CopyBlock(*old, 0, 0, joined, 0, 0, old->width, std::min(old->height, added->height));
  CopyBlock(*added, 0, 0, joined, old->width, 0, added->width, added->height);
  WriteBmp(e, "chainbmp", joined, "out.bmp");
}

void cmd_font2bmp(Engine& e) {
  static constexpr std::string_view kCharacters = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'.?!+-=*/<>[]^\\%&$";
  const std::string face = ReadString(e);
  ExpectComma(e);
  const int32_t w = ReadNumber(e);
  ExpectComma(e);
  const int32_t h = ReadNumber(e);
  DibBitmap picture;
  // The size limits are checked before the multiplication, so the strip width stays small.
  if (w <= 0 || h <= 0 || w > kMaxToolTextCell || h > kMaxToolTextCell ||
      !CreateDib(picture, w * static_cast<int32_t>(kCharacters.size()), h, 24)) {
    ToolWarning(e, "font2bmp", face, "unusable character size");
    return;
  }
  for (size_t i = 0; i < kCharacters.size(); ++i) {
    // Each character is drawn white on the zeroed black strip in its own w-wide slot.
    DrawToolText(e, picture, static_cast<int>(i) * w, 0, kCharacters.substr(i, 1), face, w, h, 0xFFFFFF);
  }
  WriteBmp(e, "font2bmp", picture, "testfont.bmp");
}

// The picture is shown at (0, 0) and each channel's differences between horizontal neighbours
// counted over the whole picture, whatever its size.
void cmd_grptest(Engine& e) {
  const std::string name = ReadString(e);
  SpriteImage picture;
  LoadImage(e, picture, name);
  if (!picture.HasBitmap()) {
    ToolWarning(e, "grptest", name, "no picture");
    return;
  }
  // The loaded picture is drawn opaque and whole, all cells at once, at the top-left of the
  // display buffer.
  picture.trans_mode = trans::kCopy;
  picture.cell_count = 1;
  picture.cell = 0;
  DrawSprite(picture, e.scene.display_buffer, nullptr, 0, 0);
  ShowDisplayBuffer(e);
  const DibBitmap source = To24(picture.bitmap);
  // A difference d lands at index d + 255, so index 0 is -255 and 510 is +255; e.g. 7 after 10
  // counts at 252.
  std::vector<int64_t> histogram(512, 0);  // differences -255 ... 256
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* row = source.Row(y);
    for (int x = 1; x < source.width; ++x) {
      for (int c = 0; c < 3; ++c) ++histogram[static_cast<size_t>(row[x * 3 + c] - row[(x - 1) * 3 + c] + 255)];
    }
  }
  // Only non-empty bins are listed, one value = count per line, and the text goes to out.txt in
  // the writable folder.
  std::string text = FormatMessage(msg::kGrpTestHeader, {name}) + "\n";
  for (size_t i = 0; i < histogram.size(); ++i) {
    if (histogram[i] == 0) continue;
    text += std::to_string(static_cast<int>(i) - 255) + " = " + std::to_string(histogram[i]) + "\n";
  }
  if (!e.files.WriteWritable("out.txt", text)) ToolWarning(e, "grptest", "out.txt", "could not be written");
}

void cmd_convgif(Engine& e) {
  const std::string name = ReadString(e);
  auto bytes = e.files.Read(name);
  if (!bytes) {
    ToolWarning(e, "convgif", name, "not found");
    return;
  }
  DecodedPicture picture;
  // Decoders are tried in the order GIF, JPEG, BMP, PNG, and the first to accept the bytes wins.
  if (!DecodeGif(*bytes, picture) && !DecodeJpeg(*bytes, picture) && !DecodeBmp(*bytes, picture) &&
      !DecodePng(*bytes, picture)) {
    ToolWarning(e, "convgif", name, "not a picture");
    return;
  }
  const DibBitmap source = To24(picture.bitmap);
  DibBitmap& bg = e.scene.background.bitmap;
  // The picture replaces the top-left overlap of the background bitmap in place; nothing is
  // presented here.
  if (!bg.present || bg.bit_count != 24) return;
  CopyBlock(source, 0, 0, bg, 0, 0, std::min(source.width, bg.width), std::min(source.height, bg.height));
}

// Each column of the composed screen is redrawn from itself shrunk vertically (more towards the
// edges, like a picture on a cylinder), averaging the source lines each target line covers.
void cmd_panoramatest(Engine& e) {
  Compose(e, nullptr);
  DibBitmap& scene = e.scene.scene_buffer.bitmap;
  if (!scene.present || scene.bit_count != 24) return;
  // Reads come from this copy because lines above top are blacked in place before later lines read
  // them.
  const DibBitmap copy = scene;
  const int w = scene.width, h = scene.height;
  std::vector<int> sum(3);
  for (int x = 0; x < w; ++x) {
    const double across = (x + 0.5) / w * 2.0 - 1.0;  // -1 at the left edge, 1 at the right
    const int column_h = std::max(1, static_cast<int>(h * (1.0 - 0.25 * across * across)));
    const int top = (h - column_h) / 2;
    for (int y = 0; y < h; ++y) {
      uint8_t* p = scene.Row(y) + static_cast<size_t>(x) * 3;
      if (y < top || y >= top + column_h) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      const int from = static_cast<int>(int64_t{y - top} * h / column_h);
      const int to = std::max(from + 1, static_cast<int>(int64_t{y - top + 1} * h / column_h));
      std::fill(sum.begin(), sum.end(), 0);
      for (int k = from; k < to && k < h; ++k) {
        const uint8_t* q = copy.Row(k) + static_cast<size_t>(x) * 3;
        for (int c = 0; c < 3; ++c) sum[static_cast<size_t>(c)] += q[c];
      }
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(sum[static_cast<size_t>(c)] / (to - from));
    }
  }
  const Rect all{0, 0, w - 1, h - 1};
  // Only the scene buffer was changed; ShowArea shows all of it.
  ShowArea(e, all);
}

void cmd_createdummy(Engine& e) {
  const std::string name = ReadString(e);
  DibBitmap picture;
  // A white 640 × 480 picture with the given name drawn in black across it is saved under that
  // same name.
  if (!CreateDib(picture, 640, 480, 24)) return;
  std::fill(picture.bits.begin(), picture.bits.end(), uint8_t{255});
  DrawToolText(e, picture, 0, 180, name,
               "\x82l\x82r \x83S\x83V\x83"
               "b\x83N",
               50, 100, 0x000000);
  WriteBmp(e, "createdummy", picture, name);
}

}  // namespace kv
