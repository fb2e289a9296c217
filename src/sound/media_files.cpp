// Looking up the players' files.
#include "sound/media_files.h"

#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "resources/resource_lookup.h"
#include "script/script_error.h"

namespace kv {

// Loose files are looked up before archived resources of the same name; a hit from either is added
// to the file log when the filelog mode is on.
std::shared_ptr<const MediaBytes> FindMediaFile(Engine& e, std::string_view name) {
  // An empty name finds nothing, and neither lookup is tried.
  if (name.empty()) return nullptr;
  if (auto data = e.files.Read(name)) {
    if (e.modes.filelog) e.file_log.Add(std::string(name));
    return MediaBytes::FromString(std::move(*data));
  }
  if (auto data = ReadResource(e, name)) {
    if (e.modes.filelog) e.file_log.Add(std::string(name));
    return MediaBytes::FromString(std::move(*data));
  }
  return nullptr;
}

void ReportMissingMediaFile(Engine& e, std::string_view name) {
  if (!e.modes.noloaderror) ScriptError(e, msg::kTitleLoadError, FormatMessage(msg::kMsgCannotOpenFile, {name}));
}

std::shared_ptr<const MediaBytes> OpenMediaFile(Engine& e, std::string_view name) {
  auto m = FindMediaFile(e, name);
  // The error is raised only when both lookups missed; the null still goes back to the caller.
  if (m == nullptr) ReportMissingMediaFile(e, name);
  return m;
}

}  // namespace kv
