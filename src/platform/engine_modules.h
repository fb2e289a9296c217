// The engine's own modules: shared libraries built and installed with the engine (not a game's
// plug-ins), loaded the first time something needs them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynamic_library.h"

namespace kv {

// The folders the engine's modules are looked for in, first to last: ../lib/kestrovan beside
// the executable's folder (an installed engine), then the executable's own folder (a build
// tree). Empty when the executable's path cannot be found.
std::vector<std::filesystem::path> EngineModuleFolders();

// Loads the module `file_name` from the first of EngineModuleFolders() that has it; null, with
// the reason in `error`, when none has it or it cannot be loaded. A loaded module is never
// unloaded, so objects it made may outlive the handle.
std::unique_ptr<DynamicLibrary> OpenEngineModule(std::string_view file_name, std::string* error);

}  // namespace kv
