// What a backend that plays by itself (headless --auto) chooses when nothing else answers: an
// option of a selection or Yes/No prompt, a button of a button wait, the text of an empty input
// dialog. The engine asks a platform that offers this interface (AutoChooserOf); others have
// no rule of their own, and a reader reading along takes the first option.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kv {

class AutoChooser {
 public:
  virtual ~AutoChooser() = default;
  // After kAutoAnswer: which of `count` options the reader takes at the choice `situation` (the
  // same text at every visit of the same choice); `chosen_by` receives the rule's name.
  virtual int PickOption(std::string_view situation, int count, std::string& chosen_by) = 0;
  // The buttons of the button wait about to run that a reader may click (their centres, lowest
  // number first), and the text that tells this button screen from others.
  struct ButtonTarget {
    int x = 0, y = 0;
  };
  virtual void OfferButtons(std::string situation, std::vector<ButtonTarget> targets) = 0;
  // The rule that chose the click that ended the last button wait (empty: nothing was clicked
  // by a rule); forgets the offered buttons.
  virtual std::string TakeButtonChooser() = 0;
  // Whether the next input dialog takes a number (the text a reader types into it then is 0).
  virtual void NextInputTakesNumber(bool numbers_only) = 0;
};

inline AutoChooser* AutoChooserOf(Platform& platform) { return dynamic_cast<AutoChooser*>(&platform); }

}  // namespace kv
