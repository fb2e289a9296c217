// Commands a script defines with `defsub`, looked up before the built-in ones.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

struct UserCommands {
  std::vector<std::string> names;              // in order of definition
  std::unordered_map<std::string, int> first;  // name -> first definition

  void Clear() {
    names.clear();
    first.clear();
  }
  void Add(std::string name) {
    first.emplace(name, static_cast<int>(names.size()));
    names.push_back(std::move(name));
  }
  bool Contains(std::string_view name) const { return !names.empty() && first.find(std::string(name)) != first.end(); }
};

}  // namespace kv
