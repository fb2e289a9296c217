// The whole contents of a file on disk, for tests that read fixtures built beside them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace kv::testing {

// Empty when the file cannot be read.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kv::testing
