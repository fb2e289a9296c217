// The page record and page history.
#include "text/page_record.h"

#include "host/engine.h"

namespace kv {

void RecordPageText(Engine& e, std::string_view bytes) {
  TextWindow& t = e.text;
  if (!t.recording_on) return;
  t.page_committed = false;
  // Whole pieces only, so that a character's two bytes are never split at the limit.
  if (t.page_record.size() + bytes.size() > kPageRecordLimit) return;
  t.page_record.append(bytes);
}

void CommitPage(Engine& e) {
  TextWindow& t = e.text;
  if (!t.recording_on || t.page_committed) return;
  t.page_committed = true;
  if (t.page_record.empty()) return;
  t.page_history.push_back(std::move(t.page_record));
  t.page_record.clear();
  while (static_cast<int>(t.page_history.size()) > t.max_pages && !t.page_history.empty()) {
    t.page_history.erase(t.page_history.begin());
  }
}

void ClearPageHistory(Engine& e) {
  e.text.page_history.clear();
  e.text.page_record.clear();
}

}  // namespace kv
