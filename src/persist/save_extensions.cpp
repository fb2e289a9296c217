// The extension block: its entries and their payloads.
#include "persist/save_extensions.h"

#include <algorithm>

#include "graphics/image_loader.h"
#include "host/engine.h"
#include "persist/byte_io.h"

namespace kv {

namespace {

// The magic and end markers bracket every block, and RestoreExtensionBlock acts on only the two
// payload tags below; entries with any other tag are decoded but ignored.
constexpr int32_t kBlockMagic = ExtensionTag("KVXB");
constexpr int32_t kBlockEnd = ExtensionTag("KEND");
constexpr int32_t kSpritesTag = ExtensionTag("ESPR");
constexpr int32_t kNameTag = ExtensionTag("NAME");

// The extended sprites in use: their count, then per sprite its slot, picture string, shown
// flag, cx, cy, sx, sy, angle, opacity and blending.
std::string EncodeSprites(const Engine& e) {
  std::string out;
  ByteWriter w(out);
  // The count is written before the entries and must equal the number that follow, so it skips
  // unnamed slots exactly as the loop below does: with names only in slots 1 and 3, it writes 2,
  // then entries for slots 1 and 3.
  int32_t used = 0;
  for (const ExtendedSprite& s : e.scene.extended) used += s.name.empty() ? 0 : 1;
  w.Int(used);
  for (size_t n = 0; n < e.scene.extended.size(); ++n) {
    const ExtendedSprite& s = e.scene.extended[n];
    if (s.name.empty()) continue;
    w.Int(static_cast<int32_t>(n));
    w.Str(s.name);
    // RestoreSprites reads these eight integers back into v[0] to v[7] in this order; the blend is
    // stored as its enum's integer.
    for (int32_t v : {s.visible, s.cx, s.cy, s.scale_x, s.scale_y, s.angle, s.opacity, static_cast<int32_t>(s.blend)}) {
      w.Int(v);
    }
  }
  return out;
}

// Each entry's eight integers are read before it is checked, so a skipped entry still leaves the
// reader at the next one. The loop also stops once the payload is used up, whatever the count
// says.
void RestoreSprites(Engine& e, std::string_view payload) {
  ByteReader r(payload);
  const int32_t count = r.Int();
  for (int32_t i = 0; i < count && !r.AtEnd(); ++i) {
    const int32_t n = r.Int();
    std::string name = r.Str();
    int32_t v[8];
    for (int32_t& value : v) value = r.Int();
    // A slot outside the table or an empty name is skipped, so a slot's previous state stays
    // (RestoreExtensionBlock has already cleared it).
    if (n < 0 || n >= kExtendedSpriteCount || name.empty()) continue;  // not ours to show
    ExtendedSprite& s = e.scene.extended[static_cast<size_t>(n)];
    s.name = std::move(name);
    // The picture is loaded again from its saved name, and shown from cell 0.
    LoadImage(e, s.image, s.name);
    s.image.cell = 0;
    s.visible = v[0] != 0 ? 1 : 0;
    s.cx = v[1];
    s.cy = v[2];
    s.scale_x = v[3];
    s.scale_y = v[4];
    s.angle = v[5];
    // Opacity is held to 0..255, so 300 becomes 255; a blend other than 1 or 2 becomes normal.
    s.opacity = std::clamp(v[6], 0, 255);
    s.blend = v[7] == 1 ? SpriteBlend::kAdd : v[7] == 2 ? SpriteBlend::kSubtract : SpriteBlend::kNormal;
  }
}

}  // namespace

std::string EncodeExtensionBlock(const std::vector<ExtensionEntry>& entries) {
  std::string out;
  ByteWriter w(out);
  w.Int(kBlockMagic);
  w.Int(kExtensionBlockVersion);
  w.Int(static_cast<int32_t>(entries.size()));
  for (const ExtensionEntry& entry : entries) {
    w.Int(entry.tag);
    w.Int(static_cast<int32_t>(entry.payload.size()));
    // The payload goes in raw right after its length, with no padding, so DecodeExtensionBlock
    // finds the next tag at exactly length bytes on.
    out += entry.payload;
  }
  w.Int(kBlockEnd);
  return out;
}

bool DecodeExtensionBlock(std::string_view bytes, std::vector<ExtensionEntry>& entries) {
  entries.clear();
  ByteReader r(bytes);
  // 16 bytes is the least a block can be: magic, version, count and end marker at four bytes each.
  if (bytes.size() < 16 || r.Int() != kBlockMagic) return false;
  const int32_t version = r.Int();
  const int32_t count = r.Int();
  // Versions above the current one are accepted: their unknown entries are read past by length.
  if (version < 1 || count < 0) return false;
  size_t at = r.pos();
  for (int32_t i = 0; i < count; ++i) {
    ByteReader head(bytes.substr(at));
    // On false, `entries` keeps the entries read before the damage.
    if (bytes.size() - at < 8) return false;
    const int32_t tag = head.Int();
    const int32_t length = head.Int();
    at += 8;
    // A length reaching past the bytes left marks the block as damaged rather than reading beyond
    // it: length 5 with 3 bytes left gives false.
    if (length < 0 || static_cast<size_t>(length) > bytes.size() - at) return false;
    entries.push_back({tag, std::string(bytes.substr(at, static_cast<size_t>(length)))});
    at += static_cast<size_t>(length);
  }
  ByteReader tail(bytes.substr(at));
  return tail.Int() == kBlockEnd;
}

std::string WriteExtensionBlock(const Engine& e) {
  if (!e.dialect.used) return {};
  std::vector<ExtensionEntry> entries;
  entries.push_back({kSpritesTag, EncodeSprites(e)});
  std::string name;
  ByteWriter(name).Str(e.dialect.speaker_name);
  entries.push_back({kNameTag, std::move(name)});
  return EncodeExtensionBlock(entries);
}

// The sprites and name are cleared first, so a file without a block, or with a damaged one, keeps
// none from the game that ran before. `dialect.used` is set only when a block decodes and is never
// cleared here.
void RestoreExtensionBlock(Engine& e, std::string_view block) {
  for (ExtendedSprite& s : e.scene.extended) s = ExtendedSprite{};
  e.dialect.speaker_name.clear();
  std::vector<ExtensionEntry> entries;
  if (!DecodeExtensionBlock(block, entries)) return;
  e.dialect.used = true;
  for (const ExtensionEntry& entry : entries) {
    if (entry.tag == kSpritesTag) RestoreSprites(e, entry.payload);
    if (entry.tag == kNameTag) e.dialect.speaker_name = ByteReader(entry.payload).Str();
  }
}

}  // namespace kv
