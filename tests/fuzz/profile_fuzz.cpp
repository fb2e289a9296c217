// Random bytes as a compatibility profile, read alone and then under a second one (the way the
// command line's file comes before the game folder's). A refusal with its message is fine; a
// crash, a hang or a sanitizer report is not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/compat.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto is_built_in = [](std::string_view name) {
    return name == "print" || name == "lsp" || name == "mov" || name == "kva" || name == "kvadir";
  };
  std::vector<kv::ProfileText> profiles{{"fuzz.toml", std::string(reinterpret_cast<const char*>(data), size)}};
  kv::CompatSettings settings;
  std::string error;
  kv::ApplyProfiles(profiles, is_built_in, settings, error);
  profiles.insert(profiles.begin(),
                  kv::ProfileText{"first.toml", "[text]\nencoding = \"gbk\"\n[play]\nlenient = true\n"});
  kv::CompatSettings layered;
  kv::ApplyProfiles(profiles, is_built_in, layered, error);
  return 0;
}
