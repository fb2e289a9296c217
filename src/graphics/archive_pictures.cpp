// Stand-ins until the archive reader and its codecs join: nothing is archived, SPB does not
// decode (the loader then reports the picture as not loaded).
#include "graphics/archive_pictures.h"

namespace kv {

ArchivedPicture LookupArchivedPicture(Engine&, std::string_view) { return {}; }

bool DecodeSpbPicture(std::string_view, DecodedPicture& out) {
  out = DecodedPicture{};
  return false;
}

}  // namespace kv
