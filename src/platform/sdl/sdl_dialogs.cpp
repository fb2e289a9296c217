// The settings and input dialogs and the in-window text field of the SDL backend, drawn over
// the game in the menu bar's look.
#include <SDL.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>

#include "common/charset.h"
#include "platform/sdl/dialog_panel.h"
#include "platform/sdl/sdl_canvas.h"
#include "platform/sdl/sdl_platform.h"

namespace kv {

namespace {

// The request's texts are always read as Shift-JIS, whereas the edited text uses text_encoding_.
// Afterwards the `_sjis` fields hold UTF-8.
DialogRequest ToUtf8(const DialogRequest& r) {
  DialogRequest out = r;
  out.title_sjis = SjisToUtf8(r.title_sjis);
  out.ok_label_sjis = SjisToUtf8(r.ok_label_sjis);
  out.cancel_label_sjis = SjisToUtf8(r.cancel_label_sjis);
  out.message_sjis = SjisToUtf8(r.message_sjis);
  for (DialogSlider& s : out.sliders) {
    s.label_sjis = SjisToUtf8(s.label_sjis);
    s.left_end_sjis = SjisToUtf8(s.left_end_sjis);
    s.right_end_sjis = SjisToUtf8(s.right_end_sjis);
  }
  for (std::string& c : out.choices_sjis) c = SjisToUtf8(c);
  return out;
}

// Only the text is converted back to the game's encoding. The other values pass through as they
// are.
DialogValues ToSjis(DialogValues v, TextEncoding encoding) {
  v.text_sjis = FromUtf8(encoding, v.text_sjis);
  return v;
}

}  // namespace

// Runs a modal loop over the game's window. The dialog draws on top of whatever overlay was
// already there. The client may refuse an accept or a cancel, which keeps the dialog open.
// `values` is written only when the dialog closes through the client's consent.
DialogOutcome SdlPlatform::RunDialog(const DialogRequest& request, DialogClient& client, DialogValues& values) {
  // Without a window, the dialog reports a cancel and leaves `values` untouched.
  if (!ok_ || window_ == nullptr || renderer_ == nullptr) return DialogOutcome::kCancelled;
  ApplyMenuResult(menu_.Close());
  DialogValues start = values;
  start.text_sjis = ToUtf8(text_encoding_, values.text_sjis);
  int out_w = 0, out_h = 0;
  // The panel is laid out in the renderer's output pixels, which are what mouse events and drawing
  // use here.
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  DialogPanel panel(
      ToUtf8(request), start, [this](std::string_view t) { return font_->Measure(t); }, font_->line_height(), out_w,
      out_h);
  // The overlay holds `panel` by reference, so overlay_ must be restored before `panel` goes out
  // of scope, as happens after the loop.
  const std::function<void(Canvas&)> previous = overlay_;
  overlay_ = [&panel, previous](Canvas& c) {
    if (previous) previous(c);
    panel.Draw(c);
  };
  Redraw();
  DialogOutcome outcome = DialogOutcome::kCancelled;
  for (;;) {
    // A default result is neither done nor a redraw, so a timeout or an ignored event simply loops
    // again.
    PanelResult r;
    // On a stop signal, the client's answer to Cancel is ignored. The outcome stays cancelled and
    // `values` keeps its old contents.
    if (StopSignal() != 0) {
      client.Cancel();
      break;
    }
    SDL_Event ev;
    // The 100 ms timeout bounds how long a stop signal waits to be noticed.
    if (SDL_WaitEventTimeout(&ev, 100) != 0) {
      switch (ev.type) {
        case SDL_KEYDOWN: r = panel.KeyDown(SdlVirtualKey(ev.key.keysym.sym)); break;
        case SDL_TEXTINPUT: r = panel.TextInput(ev.text.text); break;
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.button == SDL_BUTTON_LEFT) r = panel.MouseDown(ev.button.x, ev.button.y);
          break;
        case SDL_MOUSEBUTTONUP:
          if (ev.button.button == SDL_BUTTON_LEFT) r = panel.MouseUp(ev.button.x, ev.button.y);
          break;
        case SDL_MOUSEMOTION: r = panel.MouseMove(ev.motion.x, ev.motion.y); break;
        // Quitting and the close box act like the cancel button, so the client may still refuse
        // them.
        case SDL_QUIT: r = {true, DialogPanel::kCancel, true}; break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_CLOSE) r = {true, DialogPanel::kCancel, true};
          if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) r.redraw = true;
          break;
        default: break;
      }
    }
    if (panel.TakeChanged()) client.Changed(ToSjis(panel.Values(), text_encoding_));
    if (r.done) {
      const DialogValues now = ToSjis(panel.Values(), text_encoding_);
      // The client's return value decides whether the dialog closes. `values` and the outcome are
      // set only when it does.
      if (r.answer == DialogPanel::kAccept ? client.Accept(now) : client.Cancel()) {
        values = now;
        outcome = r.answer == DialogPanel::kAccept ? DialogOutcome::kAccepted : DialogOutcome::kCancelled;
        break;
      }
      r.redraw = true;  // kept open (a message box may have been shown over it)
    }
    if (r.redraw) Redraw();
  }
  overlay_ = previous;
  // Pumping first moves pending system input into the queue, so the flush also drops characters
  // typed during the dialog before they can reach the game.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_TEXTINPUT);
  Redraw();
  return outcome;
}

// --- the text field ---

void SdlPlatform::OpenTextField(const FrameRect& area, const std::string& text_sjis, int, int) {
  // Unlike RunDialog, this replaces overlay_ outright instead of chaining it, and CloseTextField
  // clears it to nothing.
  field_open_ = true;
  field_area_ = area;
  field_text_ = ToUtf8(text_encoding_, text_sjis);
  overlay_ = [this](Canvas& c) {
    using namespace panel_colours;
    // The field's corners in window coordinates.
    const MenuRect v = Viewport();
    // These map game coordinates into the window through the viewport's scale. At twice the size,
    // with left 10 and right 19, the field is wx(20) - wx(10) = 20 pixels wide, because the right
    // and bottom bounds are inclusive.
    auto wx = [&](int x) { return v.x + x * v.w / std::max(width_, 1); };
    auto wy = [&](int y) { return v.y + y * v.h / std::max(height_, 1); };
    const MenuRect r{wx(field_area_.left), wy(field_area_.top), wx(field_area_.right + 1) - wx(field_area_.left),
                     wy(field_area_.bottom + 1) - wy(field_area_.top)};
    c.Fill(r, kWhite);
    c.Frame(r, kFocus);
    c.Clip(r);
    const int text_w = font_->Measure(field_text_);
    // When the text is wider than the field less 8, it shifts left by the excess, so its end stays
    // visible. With r.w 100 and text 150 wide, the text moves left 58 and ends at r.x + 95.
    const int tx = r.x + 3 - std::max(text_w - (r.w - 8), 0);
    const int ty = r.y + (r.h - font_->line_height()) / 2;
    c.Text(field_text_, tx, ty, kText);
    // A one-pixel caret is drawn just after the end of the text.
    c.Line(tx + text_w + 1, ty, tx + text_w + 1, ty + font_->line_height() - 1, kText);
    c.ClearClip();
  };
  Redraw();
}

// Drains queued events without waiting and stops at the first Enter, Tab or Escape, leaving later
// events queued. `text_sjis` is always refreshed, even when nothing changed.
TextFieldKey SdlPlatform::PollTextField(std::string& text_sjis) {
  TextFieldKey key = TextFieldKey::kNone;
  bool changed = false;
  SDL_Event ev;
  while (key == TextFieldKey::kNone && SDL_PollEvent(&ev) != 0) {
    if (ev.type == SDL_KEYDOWN) {
      switch (SdlVirtualKey(ev.key.keysym.sym)) {
        case vk::kReturn: key = TextFieldKey::kEnter; break;
        case vk::kTab: key = TextFieldKey::kTab; break;
        case vk::kEscape: key = TextFieldKey::kEscape; break;
        case vk::kBack:
          // Removes one whole UTF-8 character: continuation bytes (10xxxxxx) are popped until a
          // lead byte has been popped. A three-byte character takes three pops.
          while (!field_text_.empty()) {
            const auto c = static_cast<unsigned char>(field_text_.back());
            field_text_.pop_back();
            if ((c & 0xC0) != 0x80) break;
          }
          changed = true;
          break;
        default: break;
      }
    } else if (ev.type == SDL_TEXTINPUT) {
      field_text_ += ev.text.text;
      changed = true;
    } else if (ev.type != SDL_KEYUP) {
      Translate(ev);  // the window's own events (close box, mouse) go on as usual
    }
  }
  if (changed) Redraw();
  text_sjis = FromUtf8(text_encoding_, field_text_);
  return key;
}

void SdlPlatform::SetTextFieldText(const std::string& text_sjis) {
  field_text_ = ToUtf8(text_encoding_, text_sjis);
  Redraw();
}

void SdlPlatform::CloseTextField() {
  // A second call does nothing.
  if (!field_open_) return;
  field_open_ = false;
  overlay_ = nullptr;
  // Drops pending text input, so typed characters do not reach the game after the field closes.
  SDL_FlushEvent(SDL_TEXTINPUT);
  Redraw();
}

// --- fonts ---

std::vector<std::string> SdlPlatform::JapaneseFontFamilies() {
  // A configuration of its own, as the menu font has: the process-wide one is not ours.
  FcConfig* config = FcInitLoadConfigAndFonts();
  // Without a configuration, the list is empty.
  if (config == nullptr) return {};
  // The set sorts the names and merges the many faces that share one family name.
  std::set<std::string> families;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"));
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = pattern != nullptr && fields != nullptr ? FcFontList(config, pattern, fields) : nullptr;
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    // Only each font's first family name is read, and names starting with '@' are left out.
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr &&
        family[0] != '@') {
      families.insert(reinterpret_cast<const char*>(family));
    }
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  if (fields != nullptr) FcObjectSetDestroy(fields);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  // The list objects are released before the configuration that produced them.
  FcConfigDestroy(config);
  std::vector<std::string> out;
  // Names come back in Shift-JIS whatever text_encoding_ is.
  for (const std::string& f : families) out.push_back(Utf8ToSjis(f));
  return out;
}

}  // namespace kv
