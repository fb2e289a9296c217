// Loading the media module on first use.
#include "sound/media_module.h"

namespace kv {

// The string is moved into a shared owner and `bytes` views its buffer, so the view stays valid
// while any copy of the returned pointer keeps `owner` alive.
std::shared_ptr<const MediaBytes> MediaBytes::FromString(std::string data) {
  auto owned = std::make_shared<const std::string>(std::move(data));
  auto m = std::make_shared<MediaBytes>();
  m->bytes = {reinterpret_cast<const uint8_t*>(owned->data()), owned->size()};
  m->owner = owned;
  return m;
}

const MediaCodecTable* MediaModule::Table() {
  // Loading is attempted once: after the first call, success or failure, the stored table (null on
  // failure) is returned without retrying.
  if (tried_) return table_;
  tried_ = true;
  std::string why;
  library_ = OpenEngineModule(file_name_, &why);
  if (library_ == nullptr) {
    error_ = "media module " + file_name_ + " cannot be loaded (" + why + ")";
    return nullptr;
  }
  auto entry = reinterpret_cast<MediaModuleEntry>(library_->Symbol(kMediaModuleEntry));
  const MediaCodecTable* table = entry != nullptr ? entry() : nullptr;
  // A table is refused when the entry symbol is absent, it returns null, its version differs or
  // any of the three open functions is missing; the library is then unloaded, leaving `table_`
  // null.
  if (table == nullptr || table->version != kMediaCodecVersion || table->open_movie == nullptr ||
      table->open_movie_audio == nullptr || table->open_midi == nullptr) {
    error_ = "media module " + file_name_ + " is not one this engine can use";
    library_.reset();
    return nullptr;
  }
  table_ = table;
  return table_;
}

std::unique_ptr<MovieVideo> MediaModule::OpenMovie(std::shared_ptr<const MediaBytes> bytes, std::string* error) {
  const MediaCodecTable* t = Table();
  if (t == nullptr) {
    // Every request after a failed load gets the same stored reason.
    if (error != nullptr) *error = error_;
    return nullptr;
  }
  return t->open_movie(std::move(bytes), error);
}

std::unique_ptr<AudioStream> MediaModule::OpenMovieAudio(std::shared_ptr<const MediaBytes> bytes, bool loop,
                                                         std::string* error) {
  const MediaCodecTable* t = Table();
  if (t == nullptr) {
    if (error != nullptr) *error = error_;
    return nullptr;
  }
  // `error` is not passed on here, since the module's audio opener reports failure only by
  // returning null.
  return t->open_movie_audio(std::move(bytes), loop);
}

std::unique_ptr<AudioStream> MediaModule::OpenMidi(std::span<const uint8_t> file, bool loop,
                                                   const std::vector<std::string>& fonts, MidiOpenResult* result) {
  MidiOpenResult r = MidiOpenResult::kBadFile;
  std::unique_ptr<AudioStream> stream;
  // A damaged file is refused before the module is even needed.
  if (const std::optional<uint64_t> ticks = MidiSongTicks(file)) {
    if (const MediaCodecTable* t = Table()) {
      // A song of no length would restart without end inside one render: it plays once.
      stream = t->open_midi(file, loop && *ticks > 0, fonts, &r);
    } else {
      r = MidiOpenResult::kNoModule;
    }
  }
  if (result != nullptr) *result = r;
  // Any result but kOk discards whatever stream the module returned, so a null stream always goes
  // with a failed result.
  return r == MidiOpenResult::kOk ? std::move(stream) : nullptr;
}

}  // namespace kv
