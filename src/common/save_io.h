// Moves the values a save file holds between a subsystem and that subsystem's piece of the
// file's record. Each subsystem lists its fields once, in a `Sync` function, and the same list
// serves both directions: saving copies every live value into the record, loading copies the
// record's values back. The record's byte layout is written and read elsewhere, whole, so that
// a file is checked completely before anything in the engine changes.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

class SaveIo {
 public:
  enum class Direction { kSave, kLoad };
  // `version`: the format version of the record being loaded (the current one when saving).
  SaveIo(Direction direction, int32_t version) : loading_(direction == Direction::kLoad), version_(version) {}

  bool loading() const { return loading_; }
  int32_t version() const { return version_; }

  // A value kept as it is.
  template <typename T>
  void Field(T& saved, T& live) const {
    if (loading_) {
      live = saved;
    } else {
      saved = live;
    }
  }
  // A switch, stored as 0 or 1.
  void Flag(int32_t& saved, bool& live) const {
    if (loading_) {
      live = saved != 0;
    } else {
      saved = live ? 1 : 0;
    }
  }
  // A value only saving records: loading leaves it in the record for the subsystem's rebuild
  // (pictures to load, sound to start again), which runs once every field is back.
  template <typename T, typename U>
  void Record(T& saved, const U& live) const {
    if (!loading_) saved = live;
  }

 private:
  bool loading_;
  int32_t version_;
};

}  // namespace kv
