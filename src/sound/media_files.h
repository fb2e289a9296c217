// Files of the MIDI, CD and movie players: a loose game file, else an archived resource.
#pragma once

#include <memory>
#include <string_view>

#include "sound/movie_decoder.h"

namespace kv {

struct Engine;

// The bytes of a file by its script name: the loose file mapped where it lies, else the
// resource read out of the archives. Null when neither has it.
std::shared_ptr<const MediaBytes> FindMediaFile(Engine& e, std::string_view name);

// Like FindMediaFile, but a missing file is the load error "ファイル%sを開けません。" unless
// `noloaderror` is set (then null).
std::shared_ptr<const MediaBytes> OpenMediaFile(Engine& e, std::string_view name);
// That load error on its own (nothing with `noloaderror`).
void ReportMissingMediaFile(Engine& e, std::string_view name);

}  // namespace kv
