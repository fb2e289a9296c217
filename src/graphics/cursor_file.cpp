// Reading .cur and .ani cursor files into RGBA frames.
#include "graphics/cursor_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "graphics/image_codecs.h"

namespace kv {

namespace {

constexpr size_t kMaxDirectoryEntries = 64;
constexpr size_t kMaxAniFrames = 1024;
constexpr size_t kMaxAniSteps = 4096;

// Little-endian readers that do no bounds checks of their own, so each caller first makes sure
// that bytes `at` to `at + 1` (or `at + 3`) lie inside `d`.
uint16_t U16(std::span<const uint8_t> d, size_t at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }
uint32_t U32(std::span<const uint8_t> d, size_t at) {
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}
int32_t I32(std::span<const uint8_t> d, size_t at) { return static_cast<int32_t>(U32(d, at)); }
// Compares four raw bytes with a chunk or form id; the caller must already know those four bytes
// exist.
bool Tag(std::span<const uint8_t> d, size_t at, const char* tag) { return std::memcmp(d.data() + at, tag, 4) == 0; }

// Sides come from signed header fields, so the lower bound also rejects zero and negative widths
// or heights.
bool SideOk(int64_t side) { return side >= 1 && side <= kMaxCursorSide; }

// Accepts only a 24-bit decoded bitmap and turns it into RGBA; with an empty alpha plane every
// pixel is opaque.
std::optional<CursorFrame> DecodePngImage(std::span<const uint8_t> image) {
  DecodedPicture pic;
  if (!DecodePng(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()), pic)) return {};
  const DibBitmap& bm = pic.bitmap;
  if (!SideOk(bm.width) || !SideOk(bm.height) || bm.bit_count != 24) return {};
  CursorFrame f;
  f.width = bm.width;
  f.height = bm.height;
  f.rgba.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4);
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* row = bm.Row(y);
    for (int x = 0; x < f.width; ++x) {
      uint8_t* px = &f.rgba[(static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)) * 4];
      // Each bitmap row holds B, G, R bytes per pixel, so they are written out in reverse order.
      px[0] = row[x * 3 + 2];
      px[1] = row[x * 3 + 1];
      px[2] = row[x * 3];
      // The alpha plane is indexed with the row flipped (height - 1 - y), while Row(y) is used as
      // given.
      px[3] = pic.alpha.empty() ? 255
                                : pic.alpha[static_cast<size_t>(f.height - 1 - y) * static_cast<size_t>(f.width) +
                                            static_cast<size_t>(x)];
    }
  }
  return f;
}

// A DIB as icons store it: the height field counts the colour rows and the AND-mask rows.
std::optional<CursorFrame> DecodeDibImage(std::span<const uint8_t> image) {
  // Forty bytes is the smallest header, and it holds every field read below (the last one ends at
  // byte 36).
  if (image.size() < 40) return {};
  const uint32_t header = U32(image, 0);
  const int32_t width = I32(image, 4);
  const int32_t double_height = I32(image, 8);
  const uint16_t bits = U16(image, 14);
  const uint32_t compression = U32(image, 16);
  uint32_t colours_used = U32(image, 32);
  if (header < 40 || header > image.size()) return {};
  // The stored height covers the colour rows and the mask rows together, so it must be positive
  // and even: a 32x64 header gives a 32x32 frame.
  if (double_height <= 0 || double_height % 2 != 0) return {};
  const int32_t height = double_height / 2;
  if (!SideOk(width) || !SideOk(height)) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
  // BI_RGB; BI_BITFIELDS is only met on 32-bit images, whose masks are the usual BGRA ones.
  if (!(compression == 0 || (compression == 3 && bits == 32))) return {};
  size_t palette_entries = 0;
  if (bits <= 8) {
    // A palette has at most 2^bits entries, and a count of 0 means the full table: 4 bits gives 16
    // entries.
    const uint32_t max_entries = 1u << bits;
    if (colours_used > max_entries) return {};
    palette_entries = colours_used == 0 ? max_entries : colours_used;
  }
  // With bitfields compression and a 40-byte header, three 4-byte masks sit between the header and
  // the pixels, so everything after them starts 12 bytes later.
  const uint64_t palette_at = header + (compression == 3 && header == 40 ? 12 : 0);
  const uint64_t pixels_at = palette_at + palette_entries * 4;
  // Rows are padded to 4 bytes. At width 20 and 4 bits the colour row is (80 + 31) / 32 * 4 = 12
  // bytes, and the 1-bit mask row is 4 bytes.
  const uint64_t xor_stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  const uint64_t and_stride = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
  const uint64_t mask_at = pixels_at + xor_stride * static_cast<uint64_t>(height);
  const bool has_mask = mask_at + and_stride * static_cast<uint64_t>(height) <= image.size();
  // Because `mask_at` is where the colour rows end, this check keeps every colour read in bounds;
  // a mask that is cut short only clears `has_mask`.
  if (mask_at > image.size()) return {};
  // Only 32-bit images may leave the mask out: their alpha says everything.
  if (!has_mask && bits != 32) return {};

  CursorFrame f;
  f.width = width;
  f.height = height;
  f.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // A 32-bit image whose alpha bytes are all zero counts as having no alpha, and its mask decides
  // transparency instead.
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    const size_t src_row = static_cast<size_t>(height - 1 - y);  // rows are stored bottom-up
    const uint8_t* row = image.data() + pixels_at + xor_stride * src_row;
    for (int x = 0; x < width; ++x) {
      uint8_t b = 0, g = 0, r = 0, a = 255;
      if (bits <= 8) {
        // Packed pixels put the leftmost pixel in the high bits. At 4 bits and x = 3: byte 1,
        // shift (2 - 1 - 1) * 4 = 0, so the low nibble.
        const int per_byte = 8 / bits;
        const uint8_t byte = row[x / per_byte];
        const int shift = (per_byte - 1 - x % per_byte) * bits;
        const size_t index = static_cast<size_t>((byte >> shift) & ((1 << bits) - 1));
        // An index past the palette leaves the pixel black instead of reading outside the table.
        if (index < palette_entries) {
          const uint8_t* c = image.data() + palette_at + index * 4;
          b = c[0], g = c[1], r = c[2];
        }
      } else {
        const uint8_t* c = row + static_cast<size_t>(x) * (bits / 8);
        b = c[0], g = c[1], r = c[2];
        if (bits == 32) {
          a = c[3];
          any_alpha = any_alpha || a != 0;
        }
      }
      uint8_t* px = &f.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      px[0] = r, px[1] = g, px[2] = b, px[3] = a;
    }
  }
  // Any nonzero alpha means the alpha channel is used as it stands, and the mask is ignored.
  if (bits == 32 && any_alpha) return f;
  if (!has_mask) return {};  // no alpha and no mask: nothing says what is transparent
  for (int y = 0; y < height; ++y) {
    const uint8_t* mask = image.data() + mask_at + and_stride * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      // The mask is 1 bit per pixel, most significant bit first; a set bit means transparent.
      const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
      uint8_t* px = &f.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      if (!transparent) {
        px[3] = 255;
      } else if (px[0] == 0 && px[1] == 0 && px[2] == 0) {
        px[3] = 0;
      } else {
        // Mask set over a colour means "invert the screen here", which a colour cursor cannot
        // do; solid black keeps the shape visible.
        px[0] = px[1] = px[2] = 0;
        px[3] = 255;
      }
    }
  }
  return f;
}

}  // namespace

std::optional<CursorImage> ParseCurFile(std::span<const uint8_t> file) {
  // The directory starts with a reserved zero word, then the type (1 for an icon, 2 for a cursor)
  // and the entry count.
  if (file.size() < 6 || U16(file, 0) != 0) return {};
  const uint16_t type = U16(file, 2);
  const size_t count = U16(file, 4);
  if ((type != 1 && type != 2) || count == 0 || count > kMaxDirectoryEntries) return {};
  // The 16-byte entries after the 6-byte header must all fit before any of them is read.
  if (6 + 16 * count > file.size()) return {};
  // Try the images nearest the usual 32-pixel cursor first; the first that decodes wins.
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  // A width byte of 0 stands for 256. The stable sort keeps file order on ties: sides 16, 48 and
  // 32 are tried as 32, 16, 48.
  auto side = [&](size_t i) { return file[6 + 16 * i] == 0 ? 256 : static_cast<int>(file[6 + 16 * i]); };
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return std::abs(side(a) - 32) < std::abs(side(b) - 32); });
  for (size_t i : order) {
    const size_t entry = 6 + 16 * i;
    const uint32_t size = U32(file, entry + 8);
    const uint32_t offset = U32(file, entry + 12);
    // A bad entry is skipped rather than failing the file; the minimum of 8 bytes keeps the
    // signature compare inside the image.
    if (size < 8 || static_cast<uint64_t>(offset) + size > file.size()) continue;
    const std::span<const uint8_t> image = file.subspan(offset, size);
    static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::optional<CursorFrame> frame =
        std::memcmp(image.data(), kPngSignature, 8) == 0 ? DecodePngImage(image) : DecodeDibImage(image);
    if (!frame) continue;
    if (type == 2) {
      // In a cursor directory, the two words at entry bytes 4 and 6 hold the hotspot.
      frame->hotspot_x = U16(file, entry + 4);
      frame->hotspot_y = U16(file, entry + 6);
    } else {
      frame->hotspot_x = frame->width / 2;
      frame->hotspot_y = frame->height / 2;
    }
    // A hotspot off the picture is held to its edge (the system refuses one outside).
    frame->hotspot_x = std::min(frame->hotspot_x, frame->width - 1);
    frame->hotspot_y = std::min(frame->hotspot_y, frame->height - 1);
    CursorImage out;
    out.frames.push_back(std::move(*frame));
    // A still cursor is one step that shows frame 0, with a duration of 0.
    out.steps.push_back({0, 0});
    return out;
  }
  return {};
}

std::optional<CursorImage> ParseAniFile(std::span<const uint8_t> file) {
  if (file.size() < 12 || !Tag(file, 0, "RIFF") || !Tag(file, 8, "ACON")) return {};
  // The RIFF size counts from byte 8; a size that reaches past the data, or that leaves no room
  // for the form id, is refused.
  const uint64_t riff_end = 8 + static_cast<uint64_t>(U32(file, 4));
  if (riff_end > file.size() || riff_end < 12) return {};
  bool have_header = false;
  uint32_t frame_count = 0, step_count = 0, default_rate = 0;
  std::vector<uint32_t> rates, sequence;
  CursorImage out;
  size_t at = 12;
  // Walks the chunks: an 8-byte id and size, then data padded to an even length; a chunk that runs
  // past the RIFF end fails the whole file.
  while (at + 8 <= riff_end) {
    const uint64_t size = U32(file, at + 4);
    const size_t data = at + 8;
    if (data + size > riff_end) return {};
    const std::span<const uint8_t> chunk = file.subspan(data, static_cast<size_t>(size));
    if (Tag(file, at, "anih")) {
      if (size < 36) return {};
      frame_count = U32(chunk, 4);
      step_count = U32(chunk, 8);
      // The fields read from the header are the frame count at offset 4, the step count at 8, the
      // default rate at 28 and the flags at 32.
      default_rate = U32(chunk, 28);
      const uint32_t flags = U32(chunk, 32);
      // Without the icon flag the frames are bare bitmaps, a form cursor editors never write.
      if ((flags & 1) == 0) return {};
      if (frame_count == 0 || frame_count > kMaxAniFrames || step_count > kMaxAniSteps) return {};
      // A step count of 0 means one step per frame, shown in file order.
      if (step_count == 0) step_count = frame_count;
      have_header = true;
    } else if (Tag(file, at, "rate") || Tag(file, at, "seq ")) {
      // Both lists are sized by the step count, so they must follow a header; a repeated list
      // replaces the earlier one.
      if (!have_header || size < static_cast<uint64_t>(step_count) * 4) return {};
      std::vector<uint32_t>& list = Tag(file, at, "rate") ? rates : sequence;
      list.clear();
      for (uint32_t i = 0; i < step_count; ++i) list.push_back(U32(chunk, i * 4));
    } else if (Tag(file, at, "LIST") && size >= 4 && Tag(chunk, 0, "fram")) {
      size_t sub = 4;
      while (sub + 8 <= chunk.size()) {
        const uint64_t sub_size = U32(chunk, sub + 4);
        if (sub + 8 + sub_size > chunk.size()) return {};
        if (Tag(chunk, sub, "icon")) {
          if (out.frames.size() >= kMaxAniFrames) return {};
          std::optional<CursorImage> frame = ParseCurFile(chunk.subspan(sub + 8, static_cast<size_t>(sub_size)));
          if (!frame) return {};
          out.frames.push_back(std::move(frame->frames[0]));
        }
        sub += 8 + static_cast<size_t>(sub_size) + (sub_size & 1);
      }
    }
    at = data + static_cast<size_t>(size) + (size & 1);
  }
  // The count in the header must match the number of icons actually found.
  if (!have_header || out.frames.size() != frame_count) return {};
  // Without a sequence, step i shows frame i, so there cannot be more steps than frames.
  if (sequence.empty() && step_count > frame_count) return {};
  // A later header may have raised the step count above a list read before it.
  if ((!rates.empty() && rates.size() != step_count) || (!sequence.empty() && sequence.size() != step_count)) return {};
  for (uint32_t i = 0; i < step_count; ++i) {
    const uint32_t frame = sequence.empty() ? i : sequence[i];
    if (frame >= frame_count) return {};
    // Rates are in 1/60 s; a zero rate would spin, so it shows for one tick.
    const uint32_t jiffies = std::max<uint32_t>(rates.empty() ? default_rate : rates[i], 1);
    // For example, a rate of 6 jiffies becomes 6 * 1000 / 60 = 100 ms; the clamp keeps very large
    // rates within 32 bits.
    out.steps.push_back({static_cast<int>(frame),
                         static_cast<uint32_t>(std::min<uint64_t>(uint64_t{jiffies} * 1000 / 60, 0xFFFFFFFFu))});
  }
  return out;
}

std::optional<CursorImage> ParseCursorFile(std::span<const uint8_t> file) {
  // A file that starts with a RIFF tag is read as .ani and anything else as .cur; a RIFF file that
  // isn't a valid .ani gives nullopt and is never tried as .cur.
  if (file.size() >= 4 && Tag(file, 0, "RIFF")) return ParseAniFile(file);
  return ParseCurFile(file);
}

}  // namespace kv
