// The current page's record and the history of committed pages that the backlog reads.
#pragma once

#include <string_view>

namespace kv {

struct Engine;

// The page record holds at most this many bytes; text beyond it is not recorded.
constexpr size_t kPageRecordLimit = 4999;

// Appends shown text to the current page record (while recording is on).
void RecordPageText(Engine& e, std::string_view bytes);
// Ends the current page: a non-empty record becomes the newest history page.
void CommitPage(Engine& e);
// Empties the history and the current record.
void ClearPageHistory(Engine& e);

}  // namespace kv
