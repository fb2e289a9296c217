// Switches of the definition block that live for the whole process.
#pragma once

#include <string>

namespace kv {

// Switches of the definition block that live for the whole process.
struct ModeSwitches {
  bool mode_ext = false;
  bool mode_wave_demo = false;
  bool mode_morvel = false;
  bool mode_vexa = false;
  bool errorsave = false;
  bool noloaderror = false;
  bool nodv = false;                 // `nodv`: the dwave commands stop reporting missing sound files
  bool filelog = false;              // `filelog`: picture and sound names are recorded in the file log
  bool errorsave_requested = false;  // a script error asked for slot 999 (saving arrives later)
  std::string version_line = "Kestrovan Version 2.67";
  std::string credit_line = "Kestrovan engine";
  std::string caption;
};

}  // namespace kv
