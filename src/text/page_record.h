// The current page's record and the history of committed pages that the backlog reads.
//
// Both live in the text window (`TextWindow`), in a plain form a save file can carry as it is:
//   page_record     the current page as shown so far (Shift_JIS bytes, at most
//                   kPageRecordLimit of them): two bytes per character, "\n" per new line,
//                   single-byte text in back quotes with one byte per character,
//                   "　" per indent step of a wrapped line, ruby as "(base/ruby)";
//   page_committed  the record was committed and nothing was recorded since;
//   page_history    the committed pages, oldest first, each in the record's form and never
//                   empty; it holds at most max(max_pages, 0) of them;
//   max_pages       `maxkaisoupage`;  recording_on  `lookbackon` / `lookbackoff`.
// A loader hands the pages it read to RestorePageHistory, which keeps those limits.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Engine;

// The page record holds at most this many bytes; text beyond it is not recorded.
constexpr size_t kPageRecordLimit = 4999;

// Appends shown text to the current page record (while recording is on).
void RecordPageText(Engine& e, std::string_view bytes);
// Appends one character of single-byte text. Single-byte text stands in back quotes in the
// record ("`Some words`"), so that the backlog and a string taken from the record show it as
// single-byte text again; a character joins the segment the record ends with.
void RecordSingleByteText(Engine& e, char c);
// Ends the current page: a non-empty record becomes the newest history page.
void CommitPage(Engine& e);
// Empties the history and the current record.
void ClearPageHistory(Engine& e);
// The number of committed pages.
int PageCount(const Engine& e);
// Page `index`: 0 the current record, 1 the newest committed page ... PageCount() the oldest;
// a larger index gives the oldest page, a negative one (or an empty history) nothing.
std::optional<std::string_view> GetPage(const Engine& e, int index);
// Replaces the history with `pages` (oldest first), as a loaded game brings them: empty pages
// are dropped, each page is cut to the record's limit (on a character boundary) and only the
// newest max_pages are kept. The current record is emptied.
void RestorePageHistory(Engine& e, std::vector<std::string> pages);

}  // namespace kv
