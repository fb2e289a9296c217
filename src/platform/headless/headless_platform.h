// The headless backend: no window or sound device. Time is virtual and moves only when the
// engine sleeps, input comes from a script of events, frames and observable events are kept.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/auto_choice.h"
#include "platform/pad_navigator.h"
#include "platform/platform.h"
#include "platform/process_helpers.h"
#include "platform/wav_writer.h"

namespace kv {

// One line of an input file.
struct ScriptedInput {
  enum class Kind { kEvent, kWait, kShot, kPad };
  Kind kind = Kind::kEvent;
  InputEvent event;
  uint32_t wait_ms = 0;
  std::string shot_path;
  int line = 0;             // line in the input file, for messages
  std::string pad_control;  // kPad: a button (pressed and released), or an axis moved to pad_value
  bool pad_axis = false;
  int pad_value = 0;
};

// How --auto answers a selection, a button wait or a Yes/No prompt (--choices).
enum class ChoicePolicy {
  kFirst,   // the first option
  kCycle,   // at each visit of the same choice, the next option in turn
  kRandom,  // a seeded random option
};

struct HeadlessOptions {
  bool auto_answer = false;  // --auto
  ChoicePolicy choices = ChoicePolicy::kFirst;
  uint64_t choice_seed = 0;            // for ChoicePolicy::kRandom
  std::string auto_text = "Player";    // --auto-text: typed into an empty input dialog (UTF-8)
  std::optional<uint32_t> timeout_ms;  // --timeout
  std::ostream* transcript = nullptr;  // --events (JSON Lines)
  int display_bits_per_pixel = 24;
  bool other_instance_running = false;            // pretend another copy holds the instance lock
  LocalDateTime start_time{2000, 1, 1, 0, 0, 0};  // what LocalTime() says at virtual time 0
  bool refuse_full_screen = false;                // the display refuses full-screen modes
  std::string audio_file;                         // --audio: the mix as a 16-bit stereo WAVE file
  std::vector<int16_t>* audio_samples = nullptr;  // the mix kept in memory (tests)
  bool debug_step = false;                        // the debug window's step box is ticked
  std::vector<std::string> font_families;         // what the font menu lists (Shift_JIS)
  bool step_every_wait = false;                   // no skipping over quiet time (tests compare with it)
  int stop_signal = 0;                            // a stop signal that arrives (tests) ...
  uint64_t stop_signal_at_ms = 0;                 // ... at this virtual time
  bool self_voicing = false;                      // --self-voicing: "speak" events (the V key toggles)
  bool every_frame = false;                       // draw every effect frame as a window would (tests
                                                  // compare frames drawn on demand with it)
  bool allow_plugins = false;                     // --allow-plugins: the game folder's libraries may load
  LibraryTrust library_trust;                     // the engine's library folders, the kept answers
  // The player's answer about a game folder's library (tests); takes the place of allow_plugins.
  std::function<LibraryConsent(std::string_view file_sjis, std::string_view sha256_hex)> library_answer;
};

// Parses an input file. Returns false and a message naming the line on a bad line.
// `answer_lines` (optional) receives the input-file line of each answer, for messages.
bool ParseInputScript(std::string_view text, std::vector<ScriptedInput>& events, std::vector<std::string>& answers,
                      std::string& error, std::vector<int>* answer_lines = nullptr);

class HeadlessPlatform final : public Platform, public AutoChooser {
 public:
  explicit HeadlessPlatform(HeadlessOptions options = {});
  ~HeadlessPlatform() override;

  // Queues scripted input (events in order; answers for message boxes and dialogs in order).
  // `answer_lines`, when given, holds each answer's input-file line.
  void AddInput(std::vector<ScriptedInput> events, std::vector<std::string> answers,
                const std::vector<int>& answer_lines = {});
  // The last presented frame (black at the client size until something is presented). A frame
  // the engine still owes (see FramesOnDemand) is presented first.
  FrameView LastFrame();
  // How many frames were presented, and the parts of the last one that were copied.
  int present_count() const { return present_count_; }
  const std::vector<FrameRect>& last_present() const { return last_present_; }
  const std::vector<ObservedEvent>& events() const { return events_; }
  const std::vector<std::string>& shot_errors() const { return shot_errors_; }
  int client_width() const { return width_; }
  int client_height() const { return height_; }
  const std::string& title() const { return title_; }
  bool window_visible() const { return visible_; }
  bool full_screen() const { return fullscreen_; }
  const std::vector<MenuItem>& menu_bar() const { return menu_bar_; }
  int menu_bar_updates() const { return menu_bar_updates_; }
  bool menu_bar_attached() const { return menu_attached_; }
  // The bytes of the cursor file shown now (empty: the system arrow).
  const std::vector<uint8_t>& cursor_image() const { return cursor_image_; }

  void CreateMainWindow(int width, int height) override;
  void ResizeClientArea(int width, int height) override;
  void SetWindowTitle(std::string_view title_sjis) override;
  void ShowMainWindow() override { visible_ = true; }
  bool SetFullScreen(bool on) override;
  void DestroyMainWindow() override { visible_ = false; }
  void Present(const FrameView& frame) override;
  int DisplayBitsPerPixel() override { return options_.display_bits_per_pixel; }
  bool FramesOnDemand() override { return !options_.every_frame; }

  void SetMenuBar(const std::vector<MenuItem>& bar) override;
  void SetMenuBarAttached(bool attached) override;
  void MinimizeWindow() override;
  void GetMousePosition(int& x, int& y) override;
  void WarpMouse(int x, int y) override;
  bool SetCursorImage(const CursorImage* image, std::span<const uint8_t> file) override;
  void ResetCursorImage() override;

  bool PollEvent(InputEvent& event) override;
  bool TakePendingLeftButtonUp() override;
  bool IsKeyDown(int vk) override;
  WaitVerdict OnPlayerWait(PlayerWaitKind kind) override;
  // With --auto and offered buttons: moves to the one the choice rule picks and clicks; with
  // none offered, to the hint's target.
  WaitVerdict OnButtonWait(const ButtonWaitHint& hint) override;

  // --choices: first, each in turn per choice (cycle), or seeded random.
  int PickOption(std::string_view situation, int count, std::string& chosen_by) override;
  void OfferButtons(std::string situation, std::vector<ButtonTarget> targets) override;
  std::string TakeButtonChooser() override;
  void NextInputTakesNumber(bool numbers_only) override { next_input_number_ = numbers_only; }

  uint32_t NowMs() override { return static_cast<uint32_t>(now_ms_); }
  void SleepMs(uint32_t ms) override {
    now_ms_ += ms;
    RenderAudioUntilNow();
  }
  void Heartbeat() override {
    now_ms_ += 1;
    RenderAudioUntilNow();
  }
  bool DeadlineReached() override { return options_.timeout_ms && now_ms_ >= *options_.timeout_ms; }
  uint64_t QuietMs() override;
  LocalDateTime LocalTime() override;

  MessageBoxAnswer ShowMessageBox(std::string_view title_sjis, std::string_view text_sjis, MessageBoxButtons buttons,
                                  MessageBoxIcon icon) override;

  int StopSignal() override {
    if (options_.stop_signal != 0 && now_ms_ >= options_.stop_signal_at_ms) return options_.stop_signal;
    return Platform::StopSignal();
  }

  bool AcquireInstanceLock(std::string_view name) override;
  void ReleaseInstanceLock() override {}
  std::filesystem::path TempFolder() override;

  void Observe(const ObservedEvent& event) override;

  // The debug window is only its transcript: the engine records each trace line as a "debug"
  // event, and the step box is the debug_step option (its message boxes answer OK).
  void OpenDebugWindow() override { Observe({"debugwindow", {}}); }
  bool DebugStepTicked() override { return options_.debug_step; }
  void Warning(std::string_view text_sjis) override;

  // Nothing is started; the engine records what it asked for in the transcript.
  bool OpenWithDefaultHandler(const std::string&) override { return true; }
  int StartProgram(const std::vector<std::string>&, bool, const std::filesystem::path&) override {
    return next_program_id_++;
  }
  // Dialogs take the next answer: numbers for sliders (one per slider, blanks or commas
  // between; fewer keep the rest), text for the input dialog, an entry's number or text for
  // lists, "ok" to accept as they are, "cancel". A "dialog" event records each answer.
  DialogOutcome RunDialog(const DialogRequest& request, DialogClient& client, DialogValues& values) override;
  // Nobody is there to ask: the game's libraries load only with --allow-plugins, for this run.
  LibraryConsent AskLibraryConsent(std::string_view file_sjis, std::string_view sha256_hex) override {
    if (options_.library_answer) return options_.library_answer(file_sjis, sha256_hex);
    return options_.allow_plugins ? LibraryConsent::kAllowOnce : LibraryConsent::kRefuse;
  }
  // The text field takes the typed characters, Backspace, Enter, Tab and Escape of the input
  // (keys and characters go to the field while it is open); with none left, the next answer
  // as its text, ended with Enter.
  void OpenTextField(const FrameRect& area, const std::string& text_sjis, int font_w, int font_h) override;
  TextFieldKey PollTextField(std::string& text_sjis) override;
  void SetTextFieldText(const std::string& text_sjis) override { field_text_ = text_sjis; }
  void CloseTextField() override { field_open_ = false; }
  std::vector<std::string> JapaneseFontFamilies() override { return options_.font_families; }

  // Takes the next `answer` line: "end" ends, anything else resumes; none left resumes.
  ProgramState PollProgram(int id) override;
  void ReleaseProgram(int) override {}

  // The mix is pulled on the virtual clock: exactly the frames the clock has passed, silence
  // before the source starts and after it stops. Never fails.
  bool StartAudio(AudioSource* source) override;
  // Stereo frames of audio rendered so far.
  uint64_t audio_frames() const { return audio_frames_; }
  // False when the --audio file could not be created.
  bool audio_file_ok() const { return audio_file_ok_; }

 private:
  // Runs the non-event lines at the head of the queue (waits that are over, shots).
  void AdvanceQueue();
  void ResizeFrame(int width, int height);
  void RenderAudioUntilNow();

  HeadlessOptions options_;
  uint64_t now_ms_ = 0;
  std::deque<ScriptedInput> queue_;
  std::optional<uint64_t> wait_until_;  // the head "wait" line holds events until then
  PadNavigator pad_;                    // turns "pad" lines into the input they stand for
  struct ScriptedAnswer {
    std::string text;
    int line = 0;  // in the input file; 0 when not from a file
  };
  // Takes the next answer when there is one; `taken` receives it.
  bool TakeAnswer(ScriptedAnswer& taken);
  // Ends the run: the answer does not fit what was asked.
  [[noreturn]] void RejectAnswer(const ScriptedAnswer& a, std::string_view what_sjis, std::string_view expected);
  std::deque<ScriptedAnswer> answers_;
  int answers_taken_ = 0;
  std::vector<bool> keys_down_ = std::vector<bool>(256, false);
  int mouse_x_ = 0;
  int mouse_y_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = false;
  bool fullscreen_ = false;
  std::vector<MenuItem> menu_bar_;
  int menu_bar_updates_ = 0;
  bool menu_attached_ = true;
  std::vector<uint8_t> cursor_image_;
  std::string title_;
  std::vector<uint8_t> frame_;
  int present_count_ = 0;
  std::vector<FrameRect> last_present_;
  std::vector<ObservedEvent> events_;
  std::vector<std::string> shot_errors_;
  std::filesystem::path temp_folder_;
  int next_program_id_ = 1;
  AudioSource* audio_source_ = nullptr;
  uint64_t audio_frames_ = 0;
  std::vector<int16_t> audio_buffer_;
  WavFileWriter audio_writer_;
  bool audio_file_ok_ = true;
  bool field_open_ = false;
  std::string field_text_;
  std::map<std::string, int, std::less<>> visits_;  // --choices cycle: the visits of each choice
  uint64_t random_state_ = 0;                       // --choices random
  std::string offered_situation_;                   // the button wait's, for PickOption
  std::vector<ButtonTarget> offered_buttons_;
  std::string button_chooser_;      // the rule that clicked in the current button wait
  bool next_input_number_ = false;  // the next input dialog takes a number
};

// JSON text of one observed event at virtual time `t_ms` (strings converted to UTF-8).
std::string EventToJson(const ObservedEvent& event, uint64_t t_ms, TextEncoding encoding = TextEncoding::kShiftJis);

}  // namespace kv
