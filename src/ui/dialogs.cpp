// The rules of the engine's dialogs; drawing them is the platform's.
#include "ui/dialogs.h"

#include <algorithm>

#include "common/charset.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "platform/auto_choice.h"
#include "sound/media_state.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "ui/dialog_messages.h"
#include "ui/dialog_state.h"

namespace kv {

namespace {

// The input dialog's edit holds at most this many bytes.
constexpr size_t kInputBytes = 256;
// Points to pixels at the screen's 96 pixels per inch.
int PointsToPixels(int pt) { return pt * 96 / 72; }

// Builds one slider. If the maximum is below the minimum it is raised to the minimum, so a range
// of 50 to 10 becomes 50 to 50 and is never inverted. Horizontal sliders get end labels,
// kLabelFast on the left and kLabelSlow on the right; vertical ones get none.
DialogSlider Slider(std::string_view label, int minimum, int maximum, bool vertical) {
  DialogSlider s;
  s.label_sjis = std::string(label);
  s.minimum = minimum;
  s.maximum = std::max(minimum, maximum);
  s.vertical = vertical;
  if (!vertical) {
    s.left_end_sjis = std::string(dlgmsg::kLabelFast);
    s.right_end_sjis = std::string(dlgmsg::kLabelSlow);
  }
  return s;
}

// A client whose dialog always closes; `on_change` runs on every slider movement.
template <typename F>
struct SliderClient final : DialogClient {
  explicit SliderClient(F f) : on_change(std::move(f)) {}
  void Changed(const DialogValues& values) override { on_change(values); }
  // Held by value. The volume and text-speed lambdas capture the engine or text window by
  // reference, so a client must not outlive them.
  F on_change;
};

// Checks the typed text when the player confirms. Returning false after the message box keeps the
// dialog open. `result` is filled only on acceptance, and RunInputDialog reads it only when the
// outcome is kAccepted.
class InputClient final : public DialogClient {
 public:
  InputClient(Engine& e, const InputDialogRequest& request) : e_(e), request_(request) {}
  bool Accept(const DialogValues& values) override {
    const std::string_view text(values.text_sjis);
    // The text is first cut to the prefix PrefixLength gives within kInputBytes (256) for the
    // game's encoding. The check and the stored result both use this cut text.
    const std::string cut(text.substr(0, PrefixLength(e_.compat.encoding, text, kInputBytes)));
    const std::string problem = CheckInputText(cut, request_.max_bytes, request_.fullwidth, e_.compat.encoding);
    if (!problem.empty()) {
      // A negative max_bytes means number input, the same test RunInputDialog uses for its title.
      const auto title = request_.max_bytes < 0 ? dlgmsg::kTitleNumberInput : dlgmsg::kTitleTextInput;
      e_.platform.ShowMessageBox(title, problem, MessageBoxButtons::kOk, MessageBoxIcon::kError);
      return false;
    }
    result = cut;
    return true;
  }
  // Escape or the close box end the dialog only when there is an initial text to return.
  bool Cancel() override { return !request_.initial.empty(); }
  std::string result;

 private:
  Engine& e_;
  const InputDialogRequest& request_;
};

}  // namespace

// Returns an empty string when the text passes, otherwise the message to show. In number mode only
// digits pass, plus a '-' at the very first byte: "-12" passes, "1-2" does not, and "" passes
// because the loop never runs. In text mode an empty text fails, and so does any text longer than
// max_bytes; with max_bytes 0, every non-empty text fails.
std::string CheckInputText(std::string_view text, int max_bytes, bool fullwidth, TextEncoding encoding) {
  if (max_bytes < 0) {
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0)) return std::string(dlgmsg::kMsgEnterNumber);
    }
    return {};
  }
  if (text.empty()) return std::string(dlgmsg::kMsgEnterText);
  if (text.size() > static_cast<size_t>(max_bytes)) return std::string(dlgmsg::kMsgTextTooLong);
  if (fullwidth) {
    // Steps two bytes at a time and requires a lead byte at each even offset, i.e. every character
    // is a double-byte one.
    for (size_t i = 0; i < text.size(); i += 2) {
      if (!IsLeadByte(encoding, text[i])) return std::string(dlgmsg::kMsgAllFullWidth);
    }
  }
  return {};
}

// Stores the request in DialogState before showing the dialog, so the label and limits stay
// available afterwards.
std::string RunInputDialog(Engine& e, const InputDialogRequest& request) {
  DialogState& d = *e.dialogs;
  d.input_max = request.max_bytes;
  d.input_fullwidth = request.fullwidth;
  d.input_message = request.message;
  DialogRequest r;
  r.kind = DialogKind::kInput;
  r.title_sjis = std::string(request.max_bytes < 0 ? dlgmsg::kTitleNumberInput : dlgmsg::kTitleTextInput);
  r.ok_label_sjis = std::string(dlgmsg::kButtonDecide);
  r.message_sjis = request.message;
  // Sizes are converted from points at 96 pixels per inch: 12 pt gives 12 * 96 / 72 = 16 px.
  if (request.width_pt > 0 || request.edit_width_pt > 0) {
    r.edit_width_px = PointsToPixels(request.edit_width_pt);
    r.edit_height_px = PointsToPixels(request.edit_height_pt);
  }
  DialogValues values;
  values.text_sjis = request.initial;
  InputClient client(e, request);
  // An automatic chooser, when the platform has one, is told whether this input expects a number.
  if (AutoChooser* chooser = AutoChooserOf(e.platform)) chooser->NextInputTakesNumber(request.max_bytes < 0);
  const DialogOutcome outcome = e.platform.RunDialog(r, client, values);
  // Any outcome other than acceptance returns the initial text, and that is also what is stored.
  d.input_result = outcome == DialogOutcome::kAccepted ? client.result : request.initial;
  return d.input_result;
}

// Each volume is 100 minus its attenuation, so an attenuation of 30 shows as 70.
Volumes CurrentVolumes(const Engine& e) {
  return {100 - e.sound->voice_attenuation, 100 - e.sound->se_attenuation, 100 - ScriptMusicAttenuation(e)};
}

// Each value is clamped to 0..100 and turned back into an attenuation: 120 becomes 100, giving
// attenuation 0.
void SetVolumes(Engine& e, const Volumes& v) {
  SetVoiceAttenuation(e, 100 - std::clamp(v.voice, 0, 100));
  SetEffectAttenuation(e, 100 - std::clamp(v.effect, 0, 100));
  const int music = 100 - std::clamp(v.music, 0, 100);
  const MusicState& m = e.sound->music;
  // Applies only while a voice plays through the music player and the movie player is idle. The
  // channel pair and the mixer are then set directly, and SetScriptMusicAttenuation is skipped.
  if (m.voice_as_music && m.playing && !e.sound->mixer.IsPlayerActive(PlayerSlot::kMovie)) {
    // A voice plays through the music player: the slider must not make it louder or softer.
    for (int c : {kPairIntroChannel, kPairLoopChannel}) SetChannelVolume(e, c, music);
    e.sound->mixer.SetScriptMusicAttenuation(music);
    return;
  }
  SetScriptMusicAttenuation(e, music);
}

void ShowVolumeDialog(Engine& e) {
  DialogRequest r;
  r.kind = DialogKind::kVolume;
  r.title_sjis = std::string(dlgmsg::kTitleVolume);
  // The order voice, effects, music must match the slider indexes 0, 1 and 2 that `apply` reads.
  r.sliders = {Slider(dlgmsg::kLabelVoice, 0, 100, true), Slider(dlgmsg::kLabelEffects, 0, 100, true),
               Slider(dlgmsg::kLabelMusic, 0, 100, true)};
  // The music slider is shown but disabled when no_volume_slider is set.
  r.sliders[2].enabled = !e.sound->music.no_volume_slider;
  const Volumes now = CurrentVolumes(e);
  DialogValues values;
  values.sliders = {now.voice, now.effect, now.music};
  // Every movement applies the three at once; closing applies them once more.
  auto apply = [&e](const DialogValues& v) { SetVolumes(e, {v.sliders[0], v.sliders[1], v.sliders[2]}); };
  SliderClient client(apply);
  e.platform.RunDialog(r, client, values);
  // Runs whatever the outcome, with the values as the dialog left them.
  apply(values);
}

void ShowTextSpeedDialog(Engine& e) {
  TextWindow& t = e.text;
  DialogRequest r;
  r.kind = DialogKind::kTextSpeed;
  r.title_sjis = std::string(dlgmsg::kTitleTextSpeed);
  r.sliders = {Slider(dlgmsg::kLabelTextSpeed, t.speed_dialog_low, t.speed_dialog_high, false)};
  // The stored speed itself is clamped into the dialog's range before showing. With a range of
  // 10..100, a speed of 5 becomes 10 even if the player changes nothing.
  t.speed = std::clamp(t.speed, r.sliders[0].minimum, r.sliders[0].maximum);
  DialogValues values;
  values.sliders = {t.speed};
  auto apply = [&t](const DialogValues& v) {
    t.speed = v.sliders[0];
    t.menu_speeds[0] = v.sliders[0];
    t.speed_dialog_value = v.sliders[0];
  };
  SliderClient client(apply);
  e.platform.RunDialog(r, client, values);
  apply(values);
}

void ShowAutoSpeedDialog(Engine& e) {
  WaitState& w = e.waits;
  DialogRequest r;
  r.kind = DialogKind::kAutoSpeed;
  r.title_sjis = std::string(dlgmsg::kTitleAutoSpeed);
  r.sliders = {Slider(dlgmsg::kLabelAutoSpeed, w.auto_dialog_low, w.auto_dialog_high, false)};
  DialogValues values;
  // Only the shown value is clamped; w.auto_time is left as it is until the dialog returns.
  values.sliders = {std::clamp(w.auto_time, r.sliders[0].minimum, r.sliders[0].maximum)};
  SliderClient client([](const DialogValues&) {});
  e.platform.RunDialog(r, client, values);
  w.auto_time = values.sliders[0];  // stored only when the dialog closes
}

void ShowCdDriveDialog(Engine& e) {
  std::string& drive = e.media->cd_drive;
  // There are no drive letters here: the list holds the default and the drive set before.
  DialogRequest r;
  r.kind = DialogKind::kCdDrive;
  r.title_sjis = std::string(dlgmsg::kTitleCdDrive);
  r.cancel_label_sjis = std::string(dlgmsg::kButtonCancel);
  r.choices_sjis = {std::string(dlgmsg::kChoiceDefault)};
  if (!drive.empty()) r.choices_sjis.push_back(drive);
  DialogValues values;
  // Preselects the saved drive (index 1) when one is set, otherwise the default entry.
  values.choice = drive.empty() ? 0 : 1;
  DialogClient client;
  if (e.platform.RunDialog(r, client, values) != DialogOutcome::kAccepted) return;
  // Tracks come from the game's files whatever the drive, so the choice is only kept.
  drive = values.choice <= 0 ? std::string() : r.choices_sjis[static_cast<size_t>(values.choice)];
}

void ShowSaveLoadDialog(Engine& e, bool save) {
  DialogRequest r;
  r.kind = DialogKind::kSaveLoad;
  r.title_sjis = std::string(save ? dlgmsg::kTitleSaveMenu : dlgmsg::kTitleLoadMenu);
  r.ok_label_sjis = std::string(save ? dlgmsg::kButtonSave : dlgmsg::kButtonLoad);
  r.cancel_label_sjis = std::string(dlgmsg::kButtonCancel);
  DialogValues values;
  DialogClient client;
  // The outcome and the values are not read, so this dialog changes no engine state.
  e.platform.RunDialog(r, client, values);
}

}  // namespace kv
