// Writes bits most significant first, as the archive codecs read them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kv {

class BitWriter {
 public:
  // Appends the low `n` bits of `value` (n is 1 ... 31).
  void Put(uint32_t value, int n) {
    acc_ = (acc_ << n) | (value & ((1u << n) - 1));
    count_ += n;
    while (count_ >= 8) {
      count_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> count_));
    }
  }
  // The bytes written; the last one is padded with 0 bits.
  std::vector<uint8_t> Finish() {
    if (count_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - count_)));
    count_ = 0;
    return std::move(out_);
  }

 private:
  uint64_t acc_ = 0;
  int count_ = 0;
  std::vector<uint8_t> out_;
};

}  // namespace kv
