// LZSS: random streams with random input limits and output capacities, decoded into buffers
// of exactly that size; random data through the encoder and back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t capacity = data[0] | (data[1] << 8);
  const uint64_t limit = data[2] | (data[3] << 8);
  std::span<const uint8_t> input(data + 4, size - 4);

  kv::LzssRing start;
  for (size_t i = 0; i < start.bytes.size(); ++i) start.bytes[i] = static_cast<uint8_t>(i * 7);
  kv::LzssRing ring = start;
  // Exactly `capacity` bytes on the heap: a write past them is caught.
  std::unique_ptr<uint8_t[]> out(new uint8_t[capacity == 0 ? 1 : capacity]);
  const size_t n = kv::LzssDecode(input, limit, ring, out.get(), capacity);
  if (n > capacity) __builtin_trap();

  kv::LzssRing ring2 = start;
  std::vector<uint8_t> all = kv::LzssDecodeAll(input, limit, ring2, capacity);
  if (all.size() > kv::LzssMaxOutput(limit < input.size() ? limit : input.size())) __builtin_trap();
  // The capped decode is a prefix of the whole one, and both leave the ring alike.
  if (n > all.size() || std::memcmp(out.get(), all.data(), n) != 0) __builtin_trap();
  if (ring.bytes != ring2.bytes) __builtin_trap();

  std::vector<uint8_t> packed = kv::LzssEncode(input);
  kv::LzssRing any = start;
  if (kv::LzssDecodeAll(packed, packed.size(), any, input.size()) != std::vector<uint8_t>(input.begin(), input.end())) {
    __builtin_trap();
  }
  return 0;
}
