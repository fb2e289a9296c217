// LZSS, the general byte coder of KVA archive entries (compression code 2).
//
// The stream is read most significant bit first. Each token starts with a flag bit: 1 is a
// literal (8 bits: the byte), 0 a reference (8 bits: a position in a 256-byte ring, 4 bits: a
// length code n, copying n + 2 bytes). Every output byte is also written into the ring at its
// write position, so a reference may copy bytes it is itself writing.
//
// At the start of every decode ring positions 0-238 hold spaces and the write position is 239.
// Positions 239-255 keep what the previous decode left (zero before the first one): the ring
// belongs to the engine and carries over between decodes, as it did for every game made so
// far. A well-formed stream never reads those 17 positions before writing them.
//
// A decode ends silently when the input (or its byte limit) runs out; a token cut short by
// that end is dropped. Whatever was produced before stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kv {

constexpr int kLzssRingSize = 256;
constexpr int kLzssStartPosition = 239;  // ring positions below it start as spaces
constexpr int kLzssMinMatch = 2;
constexpr int kLzssMaxMatch = 17;

// The ring one decoder keeps between decodes.
struct LzssRing {
  std::array<uint8_t, kLzssRingSize> bytes{};
};

// The most bytes `input_bytes` bytes of stream can decode to: every 13 bits one reference of
// 17 bytes, and a literal in what is left. Output buffers are sized by this, never by a length an archive claims.
uint64_t LzssMaxOutput(uint64_t input_bytes);

// Decodes at most `limit` bytes of `input` into `out`, which holds `capacity` bytes. Bytes past
// the capacity are decoded (the ring sees them) but not stored. Returns the bytes stored; bytes
// of `out` past them may have been overwritten.
size_t LzssDecode(std::span<const uint8_t> input, uint64_t limit, LzssRing& ring, uint8_t* out, size_t capacity);

// Decodes the whole stream (at most `limit` input bytes); `size_hint` is the expected output
// size, used only to size the first allocation (it is trusted no further than the input allows).
std::vector<uint8_t> LzssDecodeAll(std::span<const uint8_t> input, uint64_t limit, LzssRing& ring,
                                   uint64_t size_hint = 0);

// Encodes `data` into a stream that any ring state decodes to exactly `data`: references only
// reach bytes written in this stream or the starting spaces. The parse is optimal in bits for
// the matches found (every match of 2-17 bytes within the last 256 positions is considered).
// Inputs up to kLzssMaxEncodable bytes; callers store larger files as they are.
constexpr size_t kLzssMaxEncodable = size_t{1} << 30;
std::vector<uint8_t> LzssEncode(std::span<const uint8_t> data);

}  // namespace kv
