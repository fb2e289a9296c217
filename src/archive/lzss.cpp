// LZSS decoder and encoder.
#include "archive/lzss.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "archive/bit_writer.h"

namespace kv {

namespace {

constexpr int kLiteralBits = 9;     // flag + byte
constexpr int kReferenceBits = 13;  // flag + position + length code

// Bits of the input, most significant first, from a 64-bit accumulator whose top `count` bits
// are the next ones. Bits below those may hold bytes already loaded again; loading ORs the
// same values in, so they do no harm.
struct BitSource {
  const uint8_t* next;
  const uint8_t* end;
  uint64_t bits = 0;
  int count = 0;

  // Tops the accumulator up to at least 56 bits while input lasts.
  void Refill() {
    if (end - next >= 8) {
      uint64_t word;
      std::memcpy(&word, next, 8);
      word = __builtin_bswap64(word);
      bits |= word >> count;
      int take = (63 - count) >> 3;
      next += take;
      count += take * 8;
      return;
    }
    while (count <= 56 && next < end) {
      bits |= static_cast<uint64_t>(*next++) << (56 - count);
      count += 8;
    }
  }
  uint32_t Take(int n) {
    uint32_t v = static_cast<uint32_t>(bits >> (64 - n));
    bits <<= n;
    count -= n;
    return v;
  }
};

// Where decoded bytes go: a buffer that may grow up to `max` bytes; bytes beyond that are
// counted as decoded but dropped.
struct Output {
  uint8_t* data;
  size_t size = 0;
  size_t capacity;
  std::vector<uint8_t>* growable;  // null: fixed buffer
  size_t max;

  void Grow(size_t need) {
    size_t want = std::min(max, std::max(need, capacity * 2 + 4096));
    growable->resize(want);
    data = growable->data();
    capacity = want;
  }
  void Put(uint8_t b) {
    if (size == capacity) {
      if (growable == nullptr || capacity >= max) return;
      Grow(size + 1);
    }
    data[size++] = b;
  }
};

// Room the tokens of one refill (at most four references) need past the output size in the
// direct decoder: the last copy may write up to 7 bytes past its end.
constexpr size_t kDirectSlack = 4 * kLzssMaxMatch + 7;

void Copy8(uint8_t* dst, const uint8_t* src) {
  uint64_t v;
  std::memcpy(&v, src, 8);
  std::memcpy(dst, &v, 8);
}

// Decodes while the input holds at least 8 more bytes and the output has room for four more
// tokens, reading references straight from the output instead of the ring. Needs 256 bytes of
// output already stored, each at the ring position (239 + its index) mod 256, so a ring
// position is a distance back into the output. May write a few bytes past a reference's end,
// inside the buffer.
void DecodeDirect(BitSource& in, Output& out) {
  uint8_t* o = out.data;
  size_t size = out.size;
  uint64_t bits = in.bits;
  int count = in.count;
  for (;;) {
    if (size + kDirectSlack > out.capacity) {
      if (out.growable == nullptr || size + kDirectSlack > out.max) break;
      out.size = size;
      out.Grow(size + kDirectSlack);
      o = out.data;
    }
    if (in.end - in.next < 8) break;
    in.bits = bits;
    in.count = count;
    in.Refill();  // at least 56 bits
    bits = in.bits;
    count = in.count;
    // Under 64 bits hold at most four references (or fewer bytes in other tokens).
    while (count >= kReferenceBits) {
      if (bits >> 63) {
        // Literals come in runs: a second one right behind is taken at once.
        o[size] = static_cast<uint8_t>(bits >> 55);
        o[size + 1] = static_cast<uint8_t>(bits >> 46);
        const int two = static_cast<int>(bits >> 54) & 1 & (count >= 2 * kLiteralBits);
        size += 1 + static_cast<size_t>(two);
        bits <<= kLiteralBits * (1 + two);
        count -= kLiteralBits * (1 + two);
        continue;
      }
      const uint32_t token = static_cast<uint32_t>(bits >> (64 - kReferenceBits));
      bits <<= kReferenceBits;
      count -= kReferenceBits;
      const size_t length = (token & 15) + kLzssMinMatch;
      const size_t distance = ((kLzssStartPosition + size - (token >> 4) - 1) & (kLzssRingSize - 1)) + 1;
      uint8_t* dst = o + size;
      const uint8_t* src = dst - distance;
      if (distance >= 8) {
        // Each 8-byte step reads only bytes before the ones it writes.
        Copy8(dst, src);
        if (length > 8) {
          Copy8(dst + 8, src + 8);
          if (length > 16) dst[16] = src[16];
        }
      } else {
        // A copy that overlaps itself repeats its first `distance` bytes: eight bytes of that
        // pattern are written at steps of a whole number of periods.
        static constexpr uint8_t kStep[8] = {0, 8, 8, 6, 8, 5, 6, 7};  // 8 - 8 % distance
        uint64_t pattern;
        std::memcpy(&pattern, src, 8);  // bytes from dst on are not written yet: masked off
        pattern &= (uint64_t{1} << (8 * distance)) - 1;
        for (size_t have = distance; have < 8; have *= 2) pattern |= pattern << (8 * have);
        for (size_t k = 0; k < length; k += kStep[distance]) std::memcpy(dst + k, &pattern, 8);
      }
      size += length;
    }
  }
  in.bits = bits;
  in.count = count;
  out.size = size;
}

void Decode(std::span<const uint8_t> input, uint64_t limit, LzssRing& ring, Output& out) {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(limit, input.size()));
  BitSource in{input.data(), input.data() + n};
  uint8_t* r = ring.bytes.data();
  std::memset(r, ' ', kLzssStartPosition);
  uint8_t w = kLzssStartPosition;  // wraps at 256 by its type

  for (;;) {
    // Until a byte is dropped every decoded byte is stored, so the output can stand in for
    // the ring once it holds 256 bytes.
    if (out.size >= kLzssRingSize && in.end - in.next >= 8 &&
        (out.size + kDirectSlack <= out.capacity || (out.growable != nullptr && out.size + kDirectSlack <= out.max))) {
      DecodeDirect(in, out);
      const uint8_t* last = out.data + out.size - kLzssRingSize;
      w = static_cast<uint8_t>(kLzssStartPosition + out.size);
      for (int k = 0; k < kLzssRingSize; ++k) r[static_cast<uint8_t>(w + k)] = last[k];
    }
    in.Refill();
    // When input is left, the accumulator holds at least 56 bits: four tokens never need more.
    for (int t = 0; t < 4; ++t) {
      if (in.count < 1) return;
      if (in.bits >> 63) {
        if (in.count < kLiteralBits) return;
        in.Take(1);
        uint8_t b = static_cast<uint8_t>(in.Take(8));
        r[w++] = b;
        if (out.size < out.capacity) {
          out.data[out.size++] = b;
        } else {
          out.Put(b);
        }
      } else {
        if (in.count < kReferenceBits) return;
        uint32_t token = in.Take(kReferenceBits);
        uint8_t p = static_cast<uint8_t>(token >> 4);
        int length = static_cast<int>(token & 15) + kLzssMinMatch;
        if (out.size + kLzssMaxMatch <= out.capacity) {
          uint8_t* o = out.data + out.size;
          for (int k = 0; k < length; ++k) {
            uint8_t b = r[static_cast<uint8_t>(p + k)];
            r[w++] = b;
            o[k] = b;
          }
          out.size += static_cast<size_t>(length);
        } else {
          for (int k = 0; k < length; ++k) {
            uint8_t b = r[static_cast<uint8_t>(p + k)];
            r[w++] = b;
            out.Put(b);
          }
        }
      }
    }
  }
}

}  // namespace

uint64_t LzssMaxOutput(uint64_t input_bytes) {
  if (input_bytes > std::numeric_limits<uint64_t>::max() / 64) return std::numeric_limits<uint64_t>::max();
  // References give the most bytes per bit; bits too few for another one can still hold a
  // literal.
  const uint64_t bits = input_bytes * 8;
  return bits / kReferenceBits * kLzssMaxMatch + (bits % kReferenceBits >= kLiteralBits ? 1 : 0);
}

size_t LzssDecode(std::span<const uint8_t> input, uint64_t limit, LzssRing& ring, uint8_t* out, size_t capacity) {
  Output o{out, 0, capacity, nullptr, capacity};
  Decode(input, limit, ring, o);
  return o.size;
}

std::vector<uint8_t> LzssDecodeAll(std::span<const uint8_t> input, uint64_t limit, LzssRing& ring, uint64_t size_hint) {
  const uint64_t max = LzssMaxOutput(std::min<uint64_t>(limit, input.size()));
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(size_hint, max)));
  Output o{buffer.data(), 0, buffer.size(), &buffer, static_cast<size_t>(std::min<uint64_t>(max, SIZE_MAX))};
  Decode(input, limit, ring, o);
  buffer.resize(o.size);
  return buffer;
}

std::vector<uint8_t> LzssEncode(std::span<const uint8_t> data) {
  // The history a decoder sees: the 239 starting spaces, then the output. Ring position p at
  // any moment holds the latest history byte whose index is p modulo 256, so a reference is a
  // distance of 1-256 back into the history; positions before its start (the ring's last 17
  // bytes at the beginning) are never used.
  const size_t pre = kLzssStartPosition;
  auto h = [&](size_t i) -> uint8_t { return i < pre ? ' ' : data[i - pre]; };
  const size_t total = pre + data.size();

  // Longest match at each data position, over chains of positions with the same two bytes.
  const size_t n = data.size();
  std::vector<uint8_t> best_len(n, 0);
  std::vector<uint16_t> best_dist(n, 0);
  std::vector<int32_t> head(65536, -1);
  std::vector<int32_t> prev(total, -1);
  auto key = [&](size_t i) { return (static_cast<uint32_t>(h(i)) << 8) | h(i + 1); };
  for (size_t i = 0; i + 1 < total; ++i) {
    uint32_t k = key(i);
    if (i >= pre) {
      size_t avail = std::min<size_t>(kLzssMaxMatch, total - i);
      int best = 0;
      size_t dist = 0;
      for (int32_t c = head[k]; c >= 0 && i - static_cast<size_t>(c) <= kLzssRingSize;
           c = prev[static_cast<size_t>(c)]) {
        size_t len = 2;
        while (len < avail && h(static_cast<size_t>(c) + len) == h(i + len)) ++len;
        if (static_cast<int>(len) > best) {
          best = static_cast<int>(len);
          dist = i - static_cast<size_t>(c);
          if (len == avail) break;
        }
      }
      best_len[i - pre] = static_cast<uint8_t>(best);
      best_dist[i - pre] = static_cast<uint16_t>(dist);
    }
    prev[i] = head[k];
    head[k] = static_cast<int32_t>(i);
  }

  // Fewest bits from each position to the end: a literal, or a reference of any length up to
  // the longest (a shorter copy from the same place is as valid).
  std::vector<uint64_t> cost(n + 1, 0);
  std::vector<uint8_t> choice(n, 0);  // 0: literal, else the reference length
  for (size_t i = n; i-- > 0;) {
    cost[i] = cost[i + 1] + kLiteralBits;
    for (int len = kLzssMinMatch; len <= best_len[i]; ++len) {
      uint64_t c = cost[i + static_cast<size_t>(len)] + kReferenceBits;
      if (c <= cost[i]) {
        cost[i] = c;
        choice[i] = static_cast<uint8_t>(len);
      }
    }
  }

  // The last byte is padded with 0 bits, which a decoder takes for the start of a reference
  // too short to finish, so they decode to nothing.
  BitWriter sink;
  for (size_t i = 0; i < n;) {
    if (choice[i] == 0) {
      sink.Put(1, 1);
      sink.Put(data[i], 8);
      ++i;
    } else {
      size_t from = pre + i - best_dist[i];
      sink.Put(0, 1);
      sink.Put(static_cast<uint32_t>(from & 255), 8);
      sink.Put(static_cast<uint32_t>(choice[i] - kLzssMinMatch), 4);
      i += choice[i];
    }
  }
  return sink.Finish();
}

}  // namespace kv
