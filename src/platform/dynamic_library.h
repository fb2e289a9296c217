// Shared libraries loaded at run time (plug-ins, effect libraries).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace kv {

class DynamicLibrary {
 public:
  // Loads the library at `path`; null (with the loader's reason in `error`) when it cannot be
  // loaded: not there, not a shared library, or missing what it needs.
  static std::unique_ptr<DynamicLibrary> Open(const std::filesystem::path& path, std::string* error);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace kv
