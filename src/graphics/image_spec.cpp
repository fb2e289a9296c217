// Picture string grammar. Numbers are read the way C's atoi reads them (blanks, a sign,
// digits; anything else is 0). The scan never runs past the end of the text: a string whose
// grammar would read on past its end is a tag error.
#include "graphics/image_spec.h"

#include <limits>

#include "graphics/picture.h"

namespace kv {

namespace {

// Caps how many "#rrggbb" colours a ":s" picture reads; from the twelfth '#' on, the rest is taken
// as the picture's text.
constexpr size_t kMaxStringColours = 11;

// A cursor over the picture string. Peek gives '\0' at the end, so any test for a given character
// fails there instead of reading past the text.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  bool AtEnd() const { return i_ >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
  void Skip(size_t n = 1) { i_ += n; }
  size_t pos() const { return i_; }
  std::string_view Rest() const { return AtEnd() ? std::string_view() : s_.substr(i_); }

  // atoi: blanks, an optional sign, digits; the scan stops after the digits.
  int32_t Number() {
    while (!AtEnd() &&
           (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r' || Peek() == '\v' || Peek() == '\f'))
      ++i_;
    bool negative = false;
    if (Peek() == '+' || Peek() == '-') {
      negative = Peek() == '-';
      ++i_;
    }
    int64_t v = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      // Digits are added only while the value still fits in int32. Any later digits are consumed
      // and dropped, and the result is clamped: "99999999999" gives 2147483647, and "-99999999999"
      // gives -2147483648.
      if (v <= std::numeric_limits<int32_t>::max()) v = v * 10 + (Peek() - '0');
      ++i_;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
  }

  // Moves past the next "," of the cell part; false when ";" or the end comes first.
  bool ToComma() {
    while (!AtEnd() && Peek() != ',') {
      if (Peek() == ';') return false;
      ++i_;
    }
    if (AtEnd()) return false;
    ++i_;
    return true;
  }

  // "#rrggbb" at the scan position; false (scan unchanged) when it is not six hex digits.
  bool Colour(int32_t& out) {
    // Needs seven bytes from the scan position, the '#' and six digits. The position moves only
    // after all six digits pass, so a failed read leaves it where it was.
    if (Peek() != '#' || s_.size() - i_ < 7) return false;
    int32_t v = 0;
    for (size_t k = 1; k <= 6; ++k) {
      char c = s_[i_ + k];
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return false;
      }
      // The first digit ends up highest, so "#ff8000" yields 0xFF8000.
      v = v << 4 | d;
    }
    out = v;
    i_ += 7;
    return true;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

SpecError ParseFilter(Scanner& sc, ImageSpec& out) {
  sc.Skip();  // "<"
  for (;;) {
    if (sc.AtEnd()) return SpecError::kTag;  // no ">"
    char c = sc.Peek();
    if (c == '>') {
      sc.Skip();
      return SpecError::kNone;
    }
    // Repeated "b" or "rgb" entries overwrite the earlier values.
    if (c == ' ' || c == '\t' || c == ',') {
      sc.Skip();
    } else if (c == 'b' || c == 'B') {
      sc.Skip();
      out.brightness = sc.Number();
      out.brightness_set = true;
    } else if (c == 'r' || c == 'R') {
      sc.Skip();
      // Each letter of "rgb" may be either case. A comma must follow each number directly, so
      // "<rgb10, 20,30>" parses but "<rgb10 ,20,30>" is a tag error.
      if (sc.Peek() != 'g' && sc.Peek() != 'G') return SpecError::kTag;
      sc.Skip();
      if (sc.Peek() != 'b' && sc.Peek() != 'B') return SpecError::kTag;
      sc.Skip();
      out.red = sc.Number();
      if (sc.Peek() != ',') return SpecError::kTag;
      sc.Skip();
      out.green = sc.Number();
      if (sc.Peek() != ',') return SpecError::kTag;
      sc.Skip();
      out.blue = sc.Number();
      out.rgb_set = true;
    } else {
      return SpecError::kTag;
    }
  }
}

// "/count,delay,loop" after the "/".
SpecError ParseCells(Scanner& sc, ImageSpec& out) {
  int32_t count = sc.Number();
  // Zero cells would divide every cell width by zero.
  if (count < 1) return SpecError::kTag;
  // Anything between the count and the comma is stepped over, but a ';' before the comma is an
  // error.
  if (!sc.ToComma()) return SpecError::kTag;
  out.cell_delays.clear();
  if (sc.Peek() == '<') {
    sc.Skip();
    for (int32_t k = 0; k < count; ++k) {
      out.cell_delays.push_back(sc.Number());
      if (k + 1 < count) {
        // One separator between delays; a list that ends early is an error.
        if (sc.AtEnd() || IsDigit(sc.Peek()) || sc.Peek() == '>') return SpecError::kTag;
        sc.Skip();
      }
    }
    if (sc.Peek() != '>') return SpecError::kTag;
    sc.Skip();
    out.cell_delay = -1;
  } else {
    out.cell_delay = sc.Number();
  }
  if (!sc.ToComma()) return SpecError::kTag;
  out.loop_mode = sc.Number();
  // Loop mode 3 replaces any delay, including the list marker -1; cell_delays is kept as read.
  if (out.loop_mode == 3) out.cell_delay = kCellDelayForever;
  // The count and cells_set are written only when the whole cell part parsed.
  out.cell_count = count;
  out.cells_set = true;
  return SpecError::kNone;
}

SpecError ParseStringPicture(Scanner& sc, ImageSpec& out) {
  out.string_picture = true;
  // Optional "/w,h,spacing[,style]" size part. Whatever follows the numbers up to ';' is skipped,
  // and a missing ';' is a tag error.
  if (sc.Peek() == '/') {
    sc.Skip();
    out.char_width = sc.Number();
    if (!sc.ToComma()) return SpecError::kTag;
    out.char_height = sc.Number();
    if (!sc.ToComma()) return SpecError::kTag;
    out.spacing = sc.Number();
    if (sc.Peek() == ',') {
      sc.Skip();
      out.style = sc.Number();
    }
    while (!sc.AtEnd() && sc.Peek() != ';') sc.Skip();
    if (sc.AtEnd()) return SpecError::kTag;
    sc.Skip();
    out.string_size_set = true;
  }
  // Colours follow one another with no separator.
  while (sc.Peek() == '#' && out.colours.size() < kMaxStringColours) {
    int32_t c;
    if (!sc.Colour(c)) return SpecError::kBadColour;
    out.colours.push_back(c);
  }
  if (out.colours.empty()) return SpecError::kStringColour;
  std::string_view rest = sc.Rest();
  // "$n" takes the text from variable n. Otherwise everything left, including any ';', is the
  // text.
  if (!rest.empty() && rest[0] == '$') {
    sc.Skip();
    out.text_from_variable = true;
    out.text_variable = sc.Number();
  } else {
    out.text = std::string(rest);
  }
  return SpecError::kNone;
}

}  // namespace

SpecError ParseImageSpec(std::string_view image_text, ImageSpec& out) {
  // Resets every field, so nothing from an earlier parse survives into this one.
  out = ImageSpec{};
  Scanner sc(image_text);
  // A leading '*' ends the parse: filters, tags and file name are not read.
  if (sc.Peek() == '*') {
    out.layer = true;
    return SpecError::kNone;
  }
  // A filter block counts only before the tag block.
  if (sc.Peek() == '<') {
    if (SpecError err = ParseFilter(sc, out); err != SpecError::kNone) return err;
  }
  if (sc.Peek() == ':') {
    sc.Skip();
    while (sc.Peek() == ' ' || sc.Peek() == '\t') sc.Skip();
    char tag = sc.Peek();
    switch (tag) {
      // Tag letters are lowercase only. An uppercase letter falls to default and is skipped as
      // unknown.
      case 'l': out.trans_set = true, out.trans_mode = trans::kLeftUp, sc.Skip(); break;
      case 'r': out.trans_set = true, out.trans_mode = trans::kRightUp, sc.Skip(); break;
      case 'c': out.trans_set = true, out.trans_mode = trans::kCopy, sc.Skip(); break;
      case 'a': out.trans_set = true, out.trans_mode = trans::kAlpha, sc.Skip(); break;
      // Colour reads the '#' itself. "#ff8000" gives key 255, 128, 0.
      case '#': {
        int32_t c;
        if (!sc.Colour(c)) return SpecError::kBadColour;
        out.trans_set = true;
        out.trans_mode = trans::kColorKey;
        out.key_red = c >> 16 & 0xFF;
        out.key_green = c >> 8 & 0xFF;
        out.key_blue = c & 0xFF;
        break;
      }
      case '!':
        sc.Skip();
        out.trans_set = true;
        out.trans_mode = trans::kColorKey;
        out.key_index = sc.Number();
        break;
      // The mask name runs up to the next '/' or ';', so it cannot contain either.
      case 'm': {
        sc.Skip();
        size_t start = sc.pos();
        while (!sc.AtEnd() && sc.Peek() != '/' && sc.Peek() != ';') sc.Skip();
        out.mask = true;
        out.mask_file = std::string(image_text.substr(start, sc.pos() - start));
        break;
      }
      // Returns at once, so a string picture has no cell part, needs no closing ';' and has no
      // file name.
      case 's': sc.Skip(); return ParseStringPicture(sc, out);
      default: break;  // not a tag letter: the scan below steps over it
    }
    // Everything up to ';' is skipped except '/', which starts a cell part. With several '/', each
    // is parsed and the last one wins.
    while (!sc.AtEnd() && sc.Peek() != ';') {
      if (sc.Peek() == '/') {
        sc.Skip();
        if (SpecError err = ParseCells(sc, out); err != SpecError::kNone) return err;
      } else {
        sc.Skip();
      }
    }
    // For example ":c/2,10,0" with no ';' is a tag error.
    if (sc.AtEnd()) return SpecError::kTag;  // a tag block without ";"
    sc.Skip();
  }
  // The file name is whatever follows, and may be empty.
  out.file = std::string(sc.Rest());
  return SpecError::kNone;
}

// Each character after the last '.' is mapped once. A 'p' made from 'm' is therefore not turned
// again, and "bmp" becomes "jpg". Uppercase "BMP" stays as it is, and text with no '.' comes back
// unchanged.
std::string JpegModeName(std::string_view image_text) {
  std::string out(image_text);
  size_t dot = out.rfind('.');
  if (dot == std::string::npos) return out;
  for (size_t i = dot + 1; i < out.size(); ++i) {
    if (out[i] == 'b') {
      out[i] = 'j';
    } else if (out[i] == 'm') {
      out[i] = 'p';
    } else if (out[i] == 'p') {
      out[i] = 'g';
    }
  }
  return out;
}

}  // namespace kv
