// Self-voicing: the events read aloud, and speech through speech-dispatcher or espeak-ng.
#include "platform/self_voicing.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "common/sjis.h"
#include "platform/dynamic_library.h"

extern char** environ;

namespace kv {

namespace {

// speech-dispatcher's client library, called through the few functions used here (its ABI:
// a connection pointer, priorities as numbers).
using SpdOpen = void* (*)(const char*, const char*, const char*, int);
using SpdSay = int (*)(void*, int, const char*);
using SpdSetLanguage = int (*)(void*, const char*);
using SpdCancel = int (*)(void*);
using SpdClose = void (*)(void*);
constexpr int kSpdModeSingle = 0;
constexpr int kSpdPriorityText = 3;

}  // namespace

std::optional<std::string> SpokenText(const ObservedEvent& event) {
  auto field = [&](const char* key) -> const EventField* {
    for (const EventField& f : event.fields)
      if (f.key == key) return &f;
    return nullptr;
  };
  if (event.name == "text") {
    const EventField* f = field("text");
    const auto* text = f != nullptr ? std::get_if<std::string>(&f->value) : nullptr;
    if (text == nullptr) return std::nullopt;
    // Without the marks of the waits that end the line (\ and @), which are not read; a
    // double-byte character whose second byte is a backslash stays whole.
    size_t end = 0;
    for (size_t i = 0; i < text->size();) {
      const size_t width = IsSjisLeadByte((*text)[i]) && i + 1 < text->size() ? 2 : 1;
      const char c = (*text)[i];
      i += width;
      if (width == 2 || (c != '\\' && c != '@' && c != ' ' && c != '\t' && c != '\r' && c != '\n')) end = i;
    }
    if (end > 0) return text->substr(0, end);
  } else if (event.name == "select") {
    // The choices one after the other, as a list is read.
    const EventField* f = field("options");
    const auto* options = f != nullptr ? std::get_if<EventStrings>(&f->value) : nullptr;
    if (options == nullptr || options->empty()) return std::nullopt;
    std::string all;
    for (const std::string& o : *options) all += (all.empty() ? "" : "\n") + o;
    return all;
  } else if (event.name == "pad") {
    const EventField* f = field("text");
    const auto* text = f != nullptr ? std::get_if<std::string>(&f->value) : nullptr;
    if (text != nullptr && !text->empty()) return *text;
  }
  return std::nullopt;
}

const char* SpeechLanguage(const std::string& utf8) {
  // Japanese needs characters outside ASCII; an English line has none (or a stray one or two).
  size_t wide = 0;
  for (const unsigned char c : utf8)
    if (c >= 0xE0) ++wide;  // the lead byte of a three-byte character: kana, kanji, full-width
  return wide > 0 ? "ja" : "en";
}

Speaker::Speaker(std::string wav_file) : wav_file_(std::move(wav_file)) {}

Speaker::~Speaker() {
  StopEspeak();
  if (connection_ != nullptr) reinterpret_cast<SpdClose>(speechd_->Symbol("spd_close"))(connection_);
}

bool Speaker::OpenSpeechDispatcher() {
  tried_service_ = true;
  std::string error;
  speechd_ = DynamicLibrary::Open("libspeechd.so.2", &error);
  if (!speechd_) return false;
  const auto open = reinterpret_cast<SpdOpen>(speechd_->Symbol("spd_open"));
  const bool complete = open != nullptr && speechd_->Symbol("spd_say") != nullptr &&
                        speechd_->Symbol("spd_set_language") != nullptr && speechd_->Symbol("spd_cancel") != nullptr &&
                        speechd_->Symbol("spd_close") != nullptr;
  if (complete) connection_ = open("kestrovan", "main", nullptr, kSpdModeSingle);
  if (connection_ == nullptr) speechd_.reset();
  return connection_ != nullptr;
}

bool Speaker::Say(const std::string& utf8) {
  if (wav_file_.empty() && !tried_service_) OpenSpeechDispatcher();
  if (connection_ != nullptr) {
    engine_ = "speech-dispatcher";
    reinterpret_cast<SpdCancel>(speechd_->Symbol("spd_cancel"))(connection_);
    reinterpret_cast<SpdSetLanguage>(speechd_->Symbol("spd_set_language"))(connection_, SpeechLanguage(utf8));
    if (reinterpret_cast<SpdSay>(speechd_->Symbol("spd_say"))(connection_, kSpdPriorityText, utf8.c_str()) >= 0)
      return true;
  }
  return SayWithEspeak(utf8);
}

void Speaker::StopEspeak() {
  if (espeak_pid_ <= 0) return;
  kill(espeak_pid_, SIGTERM);
  waitpid(espeak_pid_, nullptr, 0);
  espeak_pid_ = 0;
}

bool Speaker::SayWithEspeak(const std::string& utf8) {
  StopEspeak();
  std::vector<std::string> args = {"espeak-ng", "-v", SpeechLanguage(utf8)};
  if (!wav_file_.empty()) args.insert(args.end(), {"-w", wav_file_});
  args.insert(args.end(), {"--", utf8});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0) return false;
  engine_ = "espeak-ng";
  if (!wav_file_.empty()) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  espeak_pid_ = pid;
  return true;
}

}  // namespace kv
