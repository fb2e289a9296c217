// Self-voicing: what is read aloud for the events the engine reports (the text as it is shown,
// the choices of a selection, the choice a pad move reached), and the desktop's speech service
// that says it: speech-dispatcher, loaded on first use, or espeak-ng when no service answers.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace kv {

class DynamicLibrary;

// What self-voicing says for an event (in the game's character set), or nothing.
std::optional<std::string> SpokenText(const ObservedEvent& event);

// The voice's language for a text (UTF-8): "ja" when it holds Japanese, else "en".
const char* SpeechLanguage(const std::string& utf8);

class Speaker {
 public:
  // `wav_file` non-empty: espeak-ng writes each text into that file and the call waits for it
  // (a run that checks the speech); otherwise speech-dispatcher is tried first.
  explicit Speaker(std::string wav_file = {});
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Says a text (UTF-8), cutting short what was being said. False when no speech engine could
  // be reached.
  bool Say(const std::string& utf8);
  // What is saying the texts: "speech-dispatcher", "espeak-ng", or "" before the first text.
  const std::string& engine() const { return engine_; }

 private:
  bool OpenSpeechDispatcher();
  bool SayWithEspeak(const std::string& utf8);
  void StopEspeak();

  std::string wav_file_;
  std::string engine_;
  bool tried_service_ = false;
  std::unique_ptr<DynamicLibrary> speechd_;
  void* connection_ = nullptr;
  int espeak_pid_ = 0;
};

}  // namespace kv
