// Resource names as scripts write them.
#include "resources/resource_name.h"

#include "common/sjis.h"

namespace kv {

std::string_view LastComponent(std::string_view name) {
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsSjisLeadByte(name[i]) && i + 1 < name.size()) {
      ++i;
    } else if (name[i] == '\\' || name[i] == '/') {
      start = i + 1;
    }
  }
  return name.substr(start);
}

}  // namespace kv
