// The wait cursors' part of saving, loading and restarting.
#include "common/save_io.h"
#include "host/engine.h"
#include "ui/wait_state.h"
#include "ui/waits.h"

namespace kv {

namespace {

// The default cursor is recorded as an empty name.
std::string CursorName(const WaitState& w, int slot) {
  // A cursor still showing its default picture string is saved as an empty name. Its picture name
  // is compared with that string to tell.
  const std::string& name = w.cursors[static_cast<size_t>(slot)].image.name;
  return name == DefaultCursorSpec(slot) ? std::string() : name;
}

}  // namespace

void Sync(WaitState& w, WaitCursorRecord& saved, const SaveIo& io) {
  WaitCursor& click = w.cursors[0];
  WaitCursor& page = w.cursors[1];
  // Both names go through CursorName, so a default cursor is recorded empty and a load brings back
  // whatever the default spec is then.
  io.Record(saved.click_cursor, CursorName(w, 0));
  io.Record(saved.page_cursor, CursorName(w, 1));
  io.Flag(saved.click_relative, click.relative);
  io.Flag(saved.page_relative, page.relative);
  io.Field(saved.click_x, click.offset_x);
  io.Field(saved.page_x, page.offset_x);
  io.Field(saved.click_y, click.offset_y);
  io.Field(saved.page_y, page.offset_y);
}

void RebuildWaitsAfterLoad(Engine& e, const WaitCursorRecord& saved) {
  for (int n = 0; n < 2; ++n) {
    const std::string& name = n == 0 ? saved.click_cursor : saved.page_cursor;
    LoadWaitCursor(e, n, name.empty() ? DefaultCursorSpec(n) : std::string_view(name), name.empty());
  }
}

void ResetWaits(Engine& e) {
  e.input.skip_mode = e.input.auto_mode = e.input.autoclick = false;
  for (int slot = 0; slot < 2; ++slot) {
    WaitCursor& c = e.waits.cursors[static_cast<size_t>(slot)];
    // Zero offsets with relative placement put each cursor exactly at the text pen.
    c.offset_x = c.offset_y = 0;
    c.relative = true;
    LoadWaitCursor(e, slot, DefaultCursorSpec(slot), true);
  }
}

}  // namespace kv
