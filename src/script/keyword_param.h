// The parameter of commands that take a keyword from a fixed table (`systemcall`, `rmenu`'s
// actions, `insertmenu`'s names, `transmode`): written bare or quoted, in any letter case.
#pragma once

#include <string>

namespace kv {

struct Engine;

// A string expression when the parameter starts with '"' or '$'; otherwise a bare word of
// letters, digits and "_" (a word naming a string alias stands for its text). Returned in ASCII
// lower case; empty when there is neither.
std::string ReadTableKeyword(Engine& e);

}  // namespace kv
