// Fills "%s" and "%d" in a message with the given texts, in order ("%%" is a "%").
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kv {

inline std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      char k = format[i + 1];
      if (k == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      if ((k == 's' || k == 'd') && arg != args.end()) {
        out.append(*arg++);
        ++i;
        continue;
      }
    }
    out.push_back(format[i]);
  }
  return out;
}

}  // namespace kv
