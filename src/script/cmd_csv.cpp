// CSV files, plain or scrambled: one open at a time, read field by field or written record by
// record. Fields are split at "," and line ends only; nothing is quoted or escaped, so a ","
// inside a written string splits that field when it is read back.
#include <string>

#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "script/csv_state.h"
#include "script/dispatch.h"
#include "script/loader.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

// CSV files share the scrambling of "kvscript.dat".
constexpr uint8_t kCsvScrambleKey = kScrambleKeyDat;

// A field as a string parameter could hold it: up to the first NUL, at most 511 bytes, and
// never half a double-byte character.
void ClampField(std::string& field) {
  size_t nul = field.find('\0');
  if (nul != std::string::npos) field.resize(nul);
  field.resize(SjisPrefixLength(field, kStringParamBufferSize - 1));
}

// The next field: the bytes up to a "," or LF (both consumed), without CR, and for a number
// without blanks either. Running into the end of the file ends the field and marks the end.
// A file open for writing has nothing to read.
std::string NextField(CsvState& csv, bool numeric) {
  std::string field;
  for (;;) {
    if (csv.writing || csv.read_pos >= csv.data.size()) {
      csv.at_end = true;
      break;
    }
    char b = csv.data[csv.read_pos++];
    if (b == ',' || b == '\n') break;
    if (b == '\r') continue;
    if (numeric && (b == ' ' || b == '\t')) continue;
    field.push_back(b);
  }
  ClampField(field);
  return field;
}

void cmd_csvopen(Engine& e) {
  if (e.csv.IsOpen()) ScriptError(e, msg::kTitleError, msg::kMsgCsvTwoOpen);
  std::string name = ReadString(e);
  ExpectComma(e);
  std::string mode = ReadString(e);

  CsvState csv;
  if (mode == "r" || mode == "rc") {
    csv.writing = false;
  } else if (mode == "w" || mode == "wc") {
    csv.writing = true;
  } else {
    ScriptError(e, msg::kTitleError, msg::kMsgCsvBadMode);
  }
  csv.scrambled = mode.size() == 2;
  if (csv.writing) {
    // Made (or emptied) now, so that a file that cannot be written is reported here.
    if (!e.files.WriteWritable(name, {})) ScriptError(e, msg::kTitleError, msg::kMsgCsvCannotOpen);
  } else {
    auto data = ReadScriptFile(e, name);
    if (!data) ScriptError(e, msg::kTitleError, msg::kMsgCsvCannotOpen);
    csv.data = std::move(*data);
    if (csv.scrambled) ScrambleBytes(csv.data, kCsvScrambleKey);
  }
  csv.name = std::move(name);  // the resolver refused an empty name above, so this is not empty
  e.csv = std::move(csv);
}

void cmd_csvclose(Engine& e) {
  if (!CloseCsvFile(e)) ScriptError(e, msg::kTitleError, msg::kMsgCsvCannotWrite);
}

void cmd_csvread(Engine& e) {
  if (!e.csv.IsOpen()) ScriptError(e, msg::kTitleError, msg::kMsgCsvNotOpen);
  e.ret.number = 0;
  for (;;) {
    uint8_t c = SkipBlanks(e);
    if (c != '%' && c != '$') ScriptError(e, msg::kTitleError, msg::kMsgCsvReadTarget);
    ++e.script.pos;
    int index = CheckVariableNumber(e, ReadNumberTerm(e));
    std::string field = NextField(e.csv, c == '%');
    if (c == '%') {
      e.vars.num[static_cast<size_t>(index)] = ParseDecimalPrefix(field);
    } else {
      e.vars.str[static_cast<size_t>(index)] = std::move(field);
    }
    if (!NextIsComma(e)) break;
    ExpectComma(e);
  }
  e.vars.ApplyIntLimits();
}

void cmd_csveof(Engine& e) {
  int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"csveof"}));
  // With no file open there is nothing left to read: a reading loop ends instead of spinning.
  e.vars.num[static_cast<size_t>(v)] = (!e.csv.IsOpen() || e.csv.at_end) ? 1 : 0;
  e.vars.ApplyIntLimits();
}

bool StartsNumber(uint8_t c) { return c == '%' || c == '+' || c == '-' || (c >= '0' && c <= '9'); }

void cmd_csvwrite(Engine& e) {
  if (!e.csv.IsOpen()) ScriptError(e, msg::kTitleError, msg::kMsgCsvNotOpen);
  std::string record;
  if (!e.csv.first_record) record += "\r\n";
  e.csv.first_record = false;
  for (bool first = true;; first = false) {
    if (!first) record.push_back(',');
    uint8_t c = SkipBlanks(e);
    if (StartsNumber(c)) {
      record += std::to_string(ReadNumber(e));
    } else if (c == '"' || c == '$') {
      record += ReadString(e);
    } else {
      // A word: a string alias writes its text, a numeric alias its value.
      const int start = e.script.pos;
      std::string word;
      ReadName(e, word);
      e.script.pos = start;
      if (e.vars.str_alias_index.count(word) != 0) {
        record += ReadString(e);
      } else if (e.vars.num_alias_index.count(word) != 0) {
        record += std::to_string(ReadNumber(e));
      } else {
        ScriptError(e, msg::kTitleError, msg::kMsgCsvWriteValue);
      }
    }
    if (!NextIsComma(e)) break;
    ExpectComma(e);
  }
  if (e.csv.scrambled) ScrambleBytes(record, kCsvScrambleKey);
  // A file open for reading is never written to.
  if (e.csv.writing) e.csv.data += record;
}

// clang-format off
constexpr CommandEntry kCsvCommands[] = {
    {"csvclose", cmd_csvclose},
    {"csveof",   cmd_csveof},
    {"csvopen",  cmd_csvopen},
    {"csvread",  cmd_csvread},
    {"csvwrite", cmd_csvwrite},
};
// clang-format on

}  // namespace

bool CloseCsvFile(Engine& e) {
  if (!e.csv.IsOpen()) return true;
  bool ok = !e.csv.writing || e.files.WriteWritable(e.csv.name, e.csv.data);
  e.csv = CsvState{};
  return ok;
}

std::span<const CommandEntry> CsvCommands() { return kCsvCommands; }

}  // namespace kv
