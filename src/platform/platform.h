// The engine's only view of the operating system: one window, finished frames, input events,
// time, message boxes, the single-instance lock, the temporary folder and an event transcript.
// Two backends implement it: SDL (a real window) and headless (virtual clock, scripted input).
// Text crosses this boundary as Shift_JIS bytes; backends convert to UTF-8 where they show it.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/compat.h"
#include "platform/cursor_image.h"

namespace kv {

// An inclusive rectangle of a frame, lines counted from the top.
struct FrameRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A finished 24-bit frame: blue, green, red bytes; rows bottom-up, each padded to 4 bytes.
struct FrameView {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  // The parts that changed since the last frame (inclusive, lines counted from the top);
  // backends may copy just those. Empty: the whole frame.
  std::span<const FrameRect> changed;
};

// Virtual-key codes of the keys the engine looks at (the values games were written against).
namespace vk {
constexpr int kLButton = 0x01;  // the left mouse button, held
constexpr int kBack = 0x08;
constexpr int kTab = 0x09;
constexpr int kReturn = 0x0D;
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kMenu = 0x12;  // Alt
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kPrior = 0x21;  // Page Up
constexpr int kNext = 0x22;   // Page Down
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kInsert = 0x2D;
constexpr int kDelete = 0x2E;
constexpr int kF1 = 0x70;  // F1 ... F12 are consecutive
constexpr int kF10 = 0x79;
constexpr int kF12 = 0x7B;
}  // namespace vk

enum class InputEventType {
  kMouseMove,
  kMouseDown,
  kMouseUp,
  kWheel,
  kKeyDown,
  kKeyUp,
  kChar,
  kClose,        // the close box (or the system's close request)
  kMenuCommand,  // a menu item chosen (command number)
};

enum class MouseButton { kLeft, kRight, kMiddle };

struct InputEvent {
  InputEventType type = InputEventType::kMouseMove;
  MouseButton button = MouseButton::kLeft;
  int x = 0;
  int y = 0;
  int wheel_delta = 0;  // multiples of 120, positive away from the player
  int key = 0;          // virtual-key code
  int ch = 0;           // character code (ASCII, or a Shift_JIS byte)
  int command = 0;      // menu command number
};

// One entry of the menu bar: a pop-up (children), a command item, or a separator.
// Texts are Shift_JIS; "&X" marks X as the keyboard access key.
struct MenuItem {
  std::string text_sjis;
  int command = 0;  // sent back as a kMenuCommand event; 0 for pop-ups and separators
  bool checked = false;
  bool enabled = true;
  bool separator = false;
  std::vector<MenuItem> children;  // non-empty: a pop-up
};

// Local calendar time.
struct LocalDateTime {
  int year = 2000;  // full year
  int month = 1;    // 1 ... 12
  int day = 1;      // 1 ... 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

enum class MessageBoxButtons { kOk, kOkCancel, kYesNo };

// The engine's modal dialogs.
enum class DialogKind { kCdDrive, kVolume, kTextSpeed, kAutoSpeed, kInput, kSaveLoad };

// A slider of a settings dialog. Texts are Shift_JIS.
struct DialogSlider {
  std::string label_sjis;
  int minimum = 0;
  int maximum = 100;
  bool enabled = true;
  bool vertical = false;
  std::string left_end_sjis;  // the words at the slider's ends ("速い" ... "遅い")
  std::string right_end_sjis;
};

// What a dialog shows. Texts are Shift_JIS.
struct DialogRequest {
  DialogKind kind = DialogKind::kInput;
  std::string title_sjis;
  std::string ok_label_sjis = "OK";
  std::string cancel_label_sjis;  // empty: no cancel button (Escape and the close box remain)
  std::string message_sjis;       // the input dialog's label
  std::vector<DialogSlider> sliders;
  std::vector<std::string> choices_sjis;  // the CD drive list, the save/load list
  int edit_width_px = 0;                  // the input dialog's edit (0: the default size)
  int edit_height_px = 0;
};

// What the player has set in a dialog: slider positions, the edit's text, the chosen entry.
struct DialogValues {
  std::vector<int> sliders;
  std::string text_sjis;
  int choice = 0;
};

// The engine's side of an open dialog.
class DialogClient {
 public:
  virtual ~DialogClient() = default;
  // A slider moved (the volume dialog applies its values at once).
  virtual void Changed(const DialogValues& values) { (void)values; }
  // The accepting button: true closes the dialog; false keeps it open (the engine has shown
  // the player why, in a message box).
  virtual bool Accept(const DialogValues& values) {
    (void)values;
    return true;
  }
  // Escape or the close box: true closes the dialog as cancelled; false keeps it open.
  virtual bool Cancel() { return true; }
};

enum class DialogOutcome { kAccepted, kCancelled };

// Keys that end the in-window text field.
enum class TextFieldKey { kNone, kEnter, kTab, kEscape };
enum class MessageBoxIcon { kNone, kError, kQuestion, kInformation, kWarning };
enum class MessageBoxAnswer { kOk, kCancel, kYes, kNo };

// The player's answer when a game wants to run a native library of its own folder.
enum class LibraryConsent { kAllowOnce, kAllowAlways, kRefuse };

// Which native libraries run without a question: those in the engine's own library folders.
// The player's "always" answers are kept in `remembered_file` (empty: none kept or read).
struct LibraryTrust {
  std::vector<std::filesystem::path> trusted_folders;
  std::filesystem::path remembered_file;
  bool allow_all = false;  // the player allowed every library of the game for this run
};

// What the engine is waiting for when the player has to act.
enum class PlayerWaitKind { kClick, kPage, kSelection };

// A button wait that nothing has answered yet: where a player who takes the first choice would
// click (the centre of the lowest-numbered button), or no target (click where the mouse is).
struct ButtonWaitHint {
  bool has_target = false;
  int x = 0, y = 0;
};

// What a backend wants done about a wait for the player that nothing has answered yet.
enum class WaitVerdict {
  kKeepWaiting,  // input may still come (a real player, or scripted input not yet due)
  kStall,        // nothing will ever answer: scripted input is used up
  kAutoAnswer,   // a reader reading along answers: the engine takes its default (a selection's
                 // first choice)
};

// List values of transcript fields: strings (Shift_JIS), and rows of numbers (rectangles).
using EventStrings = std::vector<std::string>;
using EventNumberRows = std::vector<std::vector<int64_t>>;

// A field value already written as JSON (numbers, arrays and objects of them; no text that
// would need converting), for events that list things.
struct RawJson {
  std::string text;
};

// One field of a transcript event. Strings are Shift_JIS; backends convert them.
struct EventField {
  std::string key;
  std::variant<int64_t, std::string, bool, EventStrings, EventNumberRows, RawJson> value;
};

// An observable event for the transcript: "text", "title", "messagebox", "voice", ...
struct ObservedEvent {
  std::string name;
  std::vector<EventField> fields;
};

// What a program started by `winexec` has told the engine so far.
//
// The winexec protocol. Windows games hand control back from a started program by posting the
// window messages 1034 (resume the script) and 1044 (end the engine). There are no window
// messages to post here, so a program the engine waits for finds, in the environment variable
// KESTROVAN_CONTROL, the path of an empty file made for it in the engine's private temporary
// folder, and writes one word into it: "resume" (the script goes on) or "end" (the engine ends
// as if its window were closed). Case and surrounding blanks do not matter; anything else is
// ignored. A program that exits without writing a word resumes the script, so a game can never
// hang on a program that forgot the protocol. Programs started without waiting get no such
// variable. The headless backend starts nothing: a waiting start takes the next `answer` line
// of the input ("end" ends, anything else resumes) and resumes at once when none is left.
enum class ProgramState {
  kRunning,  // nothing said yet and still running
  kResume,   // wrote "resume", or exited without a word
  kEnd,      // wrote "end"
};

// Thrown by a backend when the engine asks the player something (a message box with a choice)
// and scripted input has no answer left; the engine ends the run as stalled.
struct InputExhausted : std::exception {
  const char* what() const noexcept override { return "no scripted answer left"; }
};

// Thrown by a backend when a scripted answer does not fit what the engine asks (a Yes/No box
// answered "ok"); the engine ends the run as stalled, saying why (Shift_JIS).
struct ScriptedAnswerRejected : std::exception {
  explicit ScriptedAnswerRejected(std::string why) : reason(std::move(why)) {}
  const char* what() const noexcept override { return "scripted answer rejected"; }
  std::string reason;
};

// The engine's mix as the backends pull it: 44,100 Hz, 16-bit signed stereo, interleaved.
constexpr int kAudioRate = 44100;
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Fills `frames` stereo frames. SDL calls it on its audio thread; headless on the virtual
  // clock, for exactly the frames the clock has moved past.
  virtual void RenderAudio(int16_t* out, size_t frames) = 0;
};

// A frame the engine owes the window: one an effect has not drawn yet because nobody was
// looking (see Platform::FramesOnDemand).
class PendingFrame {
 public:
  virtual ~PendingFrame() = default;
  // Draws the frame that is due now and presents it.
  virtual void PresentNow() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- main window ---
  // Creates the main window hidden, with a client area of width x height.
  virtual void CreateMainWindow(int width, int height) = 0;
  // Resizes the client area and centres the window on the screen.
  virtual void ResizeClientArea(int width, int height) = 0;
  // Sets the caption (Shift_JIS).
  virtual void SetWindowTitle(std::string_view title_sjis) = 0;
  virtual void ShowMainWindow() = 0;
  // Switches full-screen display on or off; false when the display refused.
  virtual bool SetFullScreen(bool on) = 0;
  virtual void DestroyMainWindow() = 0;
  // Shows a finished frame of the client area's size.
  virtual void Present(const FrameView& frame) = 0;
  // Colour depth of the display in bits per pixel.
  virtual int DisplayBitsPerPixel() = 0;
  // Whether frames nobody looks at may be left undrawn (headless runs): effects then draw a
  // frame only when the backend looks at it, when something else is presented, and at their end.
  virtual bool FramesOnDemand() { return false; }
  // The frame that is due but not drawn yet (null: none). A backend about to read its last
  // frame (a shot) has it presented first.
  void SetPendingFrame(PendingFrame* frame) { pending_frame_ = frame; }
  PendingFrame* pending_frame() const { return pending_frame_; }

  // --- menu bar (drawn by the backend above the client area, which keeps the screen's size) ---
  // Replaces the whole bar; an empty bar removes it.
  virtual void SetMenuBar(const std::vector<MenuItem>& bar) { (void)bar; }
  // Attaches (true) or detaches the bar; in full-screen mode it is detached unless the mouse is
  // near the top edge.
  virtual void SetMenuBarAttached(bool attached) { (void)attached; }
  // Minimises the window (and gives the desktop its own display mode back).
  virtual void MinimizeWindow() {}

  // --- mouse ---
  // The mouse position in client coordinates.
  virtual void GetMousePosition(int& x, int& y) { x = y = 0; }
  virtual void WarpMouse(int x, int y) { (void)x, (void)y; }
  // Shows a cursor over the client area: `image` is the engine's reading of the Windows .cur or
  // .ani file `file` (null when it read none); false when the backend cannot show it (the
  // system arrow stays).
  virtual bool SetCursorImage(const CursorImage* image, std::span<const uint8_t> file) {
    (void)image, (void)file;
    return false;
  }
  // The system arrow again.
  virtual void ResetCursorImage() {}

  // --- input ---
  // Removes and returns at most one pending input event.
  virtual bool PollEvent(InputEvent& event) = 0;
  // Removes a pending left-button release if one is waiting (click traps look for it).
  virtual bool TakePendingLeftButtonUp() = 0;
  // Drops the left-button releases and typed characters already waiting, so that input given
  // before a wait began does not end it.
  virtual void DiscardPendingClicksAndCharacters() {}
  // Drops menu commands chosen but not yet handled (a wait for buttons over a selection must not
  // be interrupted by them).
  virtual void DiscardPendingMenuCommands() {}
  // Whether F10 opens the menu bar (the default); off while the game takes the function keys.
  virtual void SetF10OpensMenu(bool opens) { (void)opens; }
  // Whether a key is held down right now (virtual-key code).
  virtual bool IsKeyDown(int vk) = 0;
  // Called by a wait for the player on each pass in which nothing answered it.
  virtual WaitVerdict OnPlayerWait(PlayerWaitKind kind) = 0;
  // The same for a button wait without a time-out.
  virtual WaitVerdict OnButtonWait(const ButtonWaitHint& hint) {
    (void)hint;
    return OnPlayerWait(PlayerWaitKind::kClick);
  }

  // --- time ---
  // Milliseconds since an arbitrary start; wraps like a 32-bit tick counter.
  virtual uint32_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
  // Called now and then by a busy executor, so that a run without waits still lets time pass.
  virtual void Heartbeat() = 0;
  // True once a run's time limit (if any) has passed.
  virtual bool DeadlineReached() = 0;
  // How far the clock can move with nothing new for the engine: the milliseconds until the
  // next scripted input, time limit or other event the backend knows of in advance (UINT64_MAX:
  // none ever). 0 when nothing is known ahead (a real clock): waits then step as usual.
  virtual uint64_t QuietMs() { return 0; }
  // The local date and time (headless: a fixed start date moved on by the virtual clock).
  virtual LocalDateTime LocalTime() = 0;

  // --- dialogs ---
  // A modal message box; texts are Shift_JIS.
  virtual MessageBoxAnswer ShowMessageBox(std::string_view title_sjis, std::string_view text_sjis,
                                          MessageBoxButtons buttons, MessageBoxIcon icon) = 0;

  // --- process ---
  // Takes the single-instance lock named `name`; false when another copy holds it.
  virtual bool AcquireInstanceLock(std::string_view name) = 0;
  virtual void ReleaseInstanceLock() = 0;
  // A private folder for temporary files, created on first use; removed by the backend at exit.
  virtual std::filesystem::path TempFolder() = 0;
  // The stop signal (SIGTERM, SIGINT, SIGHUP) that asks the engine to end, or 0. The engine
  // polls it in every wait and between statements, and ends the way `end` does.
  virtual int StopSignal();

  // --- other programs ---
  // Opens a URL or an absolute path (bytes as the system takes them) with the desktop's default
  // handler in a separate process, without waiting; false when nothing could be started.
  virtual bool OpenWithDefaultHandler(const std::string& target) = 0;
  // Starts argv[0] (a path, or a bare name looked up in PATH) with `argv` in `working_folder`
  // (empty: the engine's own) as a separate process, no shell involved; `follow` gives it a
  // control file (see ProgramState). Returns an id > 0, or 0 when it could not be started.
  virtual int StartProgram(const std::vector<std::string>& argv, bool follow,
                           const std::filesystem::path& working_folder) = 0;
  // What a program started with `follow` has said so far (kResume for an unknown id).
  virtual ProgramState PollProgram(int id) = 0;
  // Stops following a started program; it goes on running by itself.
  virtual void ReleaseProgram(int id) = 0;

  // --- observation ---
  // Records an observable event in the transcript (headless); the SDL backend may ignore it.
  virtual void Observe(const ObservedEvent& event) = 0;
  // A one-line warning for the player or the game's author (a missing optional library, no
  // sound device): printed to stderr in UTF-8, never a message box. Headless runs also record
  // a "warning" event (`text`).
  virtual void Warning(std::string_view text_sjis);

  // --- audio ---
  // Starts pulling the mix from `source` (null stops). False when there is no sound device;
  // sound is then silent (the backend prints one warning) and the game goes on.
  virtual bool StartAudio(AudioSource* source) {
    (void)source;
    return false;
  }

  // --- dialogs of the engine ---
  // Runs a modal dialog; `values` comes in as the dialog opens and goes out as it was left.
  // A backend without dialogs cancels it.
  virtual DialogOutcome RunDialog(const DialogRequest& request, DialogClient& client, DialogValues& values) {
    (void)request, (void)client, (void)values;
    return DialogOutcome::kCancelled;
  }
  // The in-window text field (`textfield`): an edit over the game area (client coordinates,
  // inclusive) with the text and a fixed-pitch font of the given cell size.
  virtual void OpenTextField(const FrameRect& area, const std::string& text_sjis, int font_w, int font_h) {
    (void)area, (void)text_sjis, (void)font_w, (void)font_h;
  }
  // Handles the field's input for a moment; returns the key that the engine acts on (kNone:
  // nothing yet) and leaves the field's text in `text_sjis`.
  virtual TextFieldKey PollTextField(std::string& text_sjis) {
    (void)text_sjis;
    return TextFieldKey::kEnter;
  }
  // The families of the system's fonts that hold Japanese (Shift_JIS), for the font menu.
  virtual std::vector<std::string> JapaneseFontFamilies() { return {}; }
  // Sets the field's text (Escape empties it) and closes it.
  virtual void SetTextFieldText(const std::string& text_sjis) { (void)text_sjis; }
  virtual void CloseTextField() {}

  // --- debug window ---
  // Opens the debug window, a second window of ours just below the main one: a box showing the
  // latest trace text and a "step execution" check box. Backends without one ignore it.
  virtual void OpenDebugWindow() {}
  // Replaces the trace box's text (Shift_JIS, lines separated by "\r\n"). Called for every
  // command while the window is open, so a backend only keeps the text and redraws it at its
  // own pace.
  virtual void SetDebugTrace(std::string_view text_sjis) { (void)text_sjis; }
  // Whether the step box is ticked (the script then stops after each command until a message
  // box is closed).
  virtual bool DebugStepTicked() { return false; }

  // --- native libraries of the game folder ---
  // Asks the player whether the game may run the library `file_sjis` (its SHA-256 in hex). A
  // backend that cannot ask refuses.
  virtual LibraryConsent AskLibraryConsent(std::string_view file_sjis, std::string_view sha256_hex) {
    (void)file_sjis, (void)sha256_hex;
    return LibraryConsent::kRefuse;
  }
  void SetLibraryTrust(LibraryTrust trust) { library_trust_ = std::move(trust); }
  const LibraryTrust& library_trust() const { return library_trust_; }

  // --- text ---
  // The game's character set: the text the engine hands over (the "_sjis" strings) is in it,
  // Shift_JIS unless the game's profile says GBK. Set before the first script runs.
  void SetTextEncoding(TextEncoding encoding) { text_encoding_ = encoding; }
  TextEncoding text_encoding() const { return text_encoding_; }

 protected:
  TextEncoding text_encoding_ = TextEncoding::kShiftJis;
  PendingFrame* pending_frame_ = nullptr;
  LibraryTrust library_trust_;
};

}  // namespace kv
