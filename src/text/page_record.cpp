// The page record and page history.
#include "text/page_record.h"

#include <algorithm>

#include "common/charset.h"
#include "host/engine.h"

namespace kv {

namespace {

void DropOldestBeyondLimit(TextWindow& t) {
  const size_t keep = static_cast<size_t>(std::max(t.max_pages, 0));
  if (t.page_history.size() <= keep) return;
  t.page_history.erase(t.page_history.begin(),
                       t.page_history.begin() + static_cast<std::ptrdiff_t>(t.page_history.size() - keep));
}

}  // namespace

void RecordPageText(Engine& e, std::string_view bytes) {
  TextWindow& t = e.text;
  if (!t.recording_on) return;
  t.page_committed = false;
  // Whole pieces only, so that a character's two bytes are never split at the limit.
  if (t.page_record.size() + bytes.size() > kPageRecordLimit) return;
  t.page_record.append(bytes);
}

namespace {

// True when the record ends with the back quote that closes a segment of single-byte text (a
// back quote can also be the second byte of a double-byte character).
bool EndsWithSegment(std::string_view record) {
  bool in_segment = false;
  size_t last_close = std::string_view::npos;
  for (size_t k = 0; k < record.size();) {
    const char c = record[k];
    if (in_segment) {
      if (c == '`') {
        in_segment = false;
        last_close = k;
      }
      ++k;
    } else if (IsSjisLeadByte(c)) {
      k += 2;
    } else {
      if (c == '`') in_segment = true;
      ++k;
    }
  }
  return !in_segment && last_close != std::string_view::npos && last_close + 1 == record.size();
}

}  // namespace

void RecordSingleByteText(Engine& e, char c) {
  TextWindow& t = e.text;
  if (!t.recording_on) return;
  t.page_committed = false;
  if (EndsWithSegment(t.page_record)) {
    if (t.page_record.size() + 1 > kPageRecordLimit) return;
    t.page_record.insert(t.page_record.size() - 1, 1, c);
    return;
  }
  if (t.page_record.size() + 3 > kPageRecordLimit) return;
  t.page_record += '`';
  t.page_record += c;
  t.page_record += '`';
}

void CommitPage(Engine& e) {
  TextWindow& t = e.text;
  if (!t.recording_on || t.page_committed) return;
  t.page_committed = true;
  if (t.page_record.empty()) return;
  // A copy of exactly the page's size: the record keeps its capacity for the next page, and a
  // long history holds no slack.
  t.page_history.emplace_back(t.page_record);
  t.page_record.clear();
  DropOldestBeyondLimit(t);
}

void ClearPageHistory(Engine& e) {
  e.text.page_history.clear();
  e.text.page_record.clear();
}

int PageCount(const Engine& e) { return static_cast<int>(e.text.page_history.size()); }

std::optional<std::string_view> GetPage(const Engine& e, int index) {
  const TextWindow& t = e.text;
  if (index < 0) return std::nullopt;
  if (index == 0) return std::string_view(t.page_record);
  if (t.page_history.empty()) return std::nullopt;
  const size_t n = t.page_history.size();
  const size_t from_newest = std::min(static_cast<size_t>(index), n);
  return std::string_view(t.page_history[n - from_newest]);
}

void RestorePageHistory(Engine& e, std::vector<std::string> pages) {
  TextWindow& t = e.text;
  t.page_history.clear();
  t.page_record.clear();
  for (std::string& page : pages) {
    if (page.size() > kPageRecordLimit) page.resize(PrefixLength(e.compat.encoding, page, kPageRecordLimit));
    if (page.empty()) continue;
    page.shrink_to_fit();
    t.page_history.push_back(std::move(page));
  }
  DropOldestBeyondLimit(t);
}

}  // namespace kv
