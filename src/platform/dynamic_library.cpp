// DynamicLibrary on dlopen.
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include "platform/engine_modules.h"

namespace kv {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::filesystem::path& path, std::string* error) {
  // RTLD_LOCAL: two plug-ins exporting the same entry names must not see each other's.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) {
      const char* why = dlerror();
      *error = why != nullptr ? why : "cannot be loaded";
    }
    return nullptr;
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* DynamicLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

std::vector<std::filesystem::path> EngineModuleFolders() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  const std::filesystem::path folder = exe.parent_path();
  return {folder.parent_path() / "lib" / "kestrovan", folder};
}

std::unique_ptr<DynamicLibrary> OpenEngineModule(std::string_view file_name, std::string* error) {
  for (const std::filesystem::path& folder : EngineModuleFolders()) {
    const std::filesystem::path path = folder / file_name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    // Found: its own loading error (a library it needs is missing) is the one to report. The
    // module stays mapped until the process ends (RTLD_NODELETE): what it made, such as a
    // stream still in the mix, may outlive the engine's handle on it.
    void* pinned = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (pinned == nullptr) {
      if (error != nullptr) {
        const char* why = dlerror();
        *error = why != nullptr ? why : "cannot be loaded";
      }
      return nullptr;
    }
    std::unique_ptr<DynamicLibrary> library = DynamicLibrary::Open(path, error);
    dlclose(pinned);
    return library;
  }
  if (error != nullptr) *error = "not found in the engine's library folder";
  return nullptr;
}

}  // namespace kv
