// The one cache of libraries loaded at run time. Scripts name Windows libraries ("foo.dll",
// "plugin\Foo.DLL"); here they are shared libraries beside the game.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/dynamic_library.h"
#include "resources/library_consent.h"

namespace kv {

struct Engine;

class DllCache {
 public:
  // The library a script names, looked up in the game folder as "foo.so" and then "libfoo.so"
  // (the script's folder part first, then the game folder itself), without regard to case.
  // A library is loaded only when the player consents (MayLoadGameLibrary); a refused one is
  // as one not found. Each name is loaded at most once; a name that was not found or would not load is
  // remembered, and its first failure prints one warning. Null when there is none.
  const DynamicLibrary* Get(Engine& e, std::string_view script_name);
  // A function of that library, or null (no library, or no such symbol).
  void* Function(Engine& e, std::string_view script_name, const char* symbol);
  // Whether the library was loaded and is cached.
  bool IsLoaded(std::string_view script_name) const;
  // Unloads every library (the player's answers about them stand for the run).
  void Clear() { entries_.clear(); }

 private:
  // Null library: looked for and not found (or refused); not tried again.
  std::unordered_map<std::string, std::unique_ptr<DynamicLibrary>> entries_;
  LibraryAnswers answers_;
};

// A script's library name with its file name replaced when the game's profile gives the
// library another name ("plugin\Foo.dll" -> "plugin\kvanunarc.dll").
std::string AliasedLibraryName(const Engine& e, std::string_view script_name);

// The lower-case stem of a script's library name: "Plugin\Foo.DLL" -> "foo".
std::string LibraryStem(std::string_view script_name);

}  // namespace kv
