#include "regex/ecmascript_pattern.h"

#include <algorithm>
#include <cstdio>

#include "core/utf8.h"

namespace brenvo {
namespace {

// ECMAScript line terminators, as the class items PCRE2 reads.
constexpr std::string_view kDot = "[^\\n\\r\\x{2028}\\x{2029}]";
constexpr std::string_view kLineStart = "(?<![^\\n\\r\\x{2028}\\x{2029}])";
constexpr std::string_view kLineEnd = "(?![^\\n\\r\\x{2028}\\x{2029}])";
// ECMAScript \s: TAB LF VT FF CR, every Zs space (SP, NBSP, U+1680, U+2000-U+200A, U+202F,
// U+205F, U+3000), LS, PS and the BOM. \S is written as the exact complement because a
// negated set cannot sit inside another class in PCRE2.
constexpr std::string_view kSpaceItems =
    "\\t-\\r\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}";
constexpr std::string_view kNonSpaceItems =
    "\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{21}-\\x{9F}\\x{A1}-\\x{167F}\\x{1681}-\\x{1FFF}"
    "\\x{200B}-\\x{2027}\\x{202A}-\\x{202E}\\x{2030}-\\x{205E}\\x{2060}-\\x{2FFF}"
    "\\x{3001}-\\x{FEFE}\\x{FF00}-\\x{10FFFF}";
// Matches nothing: what a lone surrogate code unit becomes, since UTF-8 text has none.
constexpr std::string_view kNever = "(?!)";

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendHexEscape(std::string& out, char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
  out += buf;
}

// Capturing groups in the whole pattern: decides whether \N is a back-reference or a legacy
// octal escape, as ECMAScript does.
int CountCapturingGroups(std::string_view p) {
  int count = 0;
  bool in_class = false;
  auto at = [&](std::size_t i) { return i < p.size() ? p[i] : '\0'; };
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      ++i;
    } else if (in_class) {
      if (c == ']') in_class = false;
    } else if (c == '[') {
      in_class = true;
      if (at(i + 1) == '^') ++i;
      if (at(i + 1) == ']') {  // [] and [^] end at once
        ++i;
        in_class = false;
      }
    } else if (c == '(') {
      if (at(i + 1) != '?') {
        ++count;
      } else if (at(i + 2) == '<' && at(i + 3) != '=' && at(i + 3) != '!') {
        ++count;
      } else if ((at(i + 2) == 'P' && at(i + 3) == '<') || at(i + 2) == '\'') {
        ++count;
      }
    }
  }
  return count;
}

class Translator {
 public:
  Translator(std::string_view pattern, bool multiline)
      : p_(pattern), multiline_(multiline), group_count_(CountCapturingGroups(pattern)) {}

  TranslatedPattern Run() {
    out_.source.reserve(p_.size() * 2);
    while (pos_ < p_.size()) {
      Mark();
      const char c = p_[pos_];
      switch (c) {
        case '\\':
          TranslateEscape();
          break;
        case '[':
          TranslateClass();
          break;
        case '.':
          ++pos_;
          out_.source += kDot;
          break;
        case '{':
          // A brace that opens no quantifier is literal, as in ECMAScript; said explicitly so
          // that PCRE2 versions that read "{,n}" as a quantifier agree.
          if (!OpensQuantifier()) out_.source += '\\';
          out_.source += '{';
          ++pos_;
          break;
        case '^':
          ++pos_;
          if (multiline_) {
            out_.source += kLineStart;
          } else {
            out_.source += '^';
          }
          break;
        case '$':
          ++pos_;
          if (multiline_) {
            out_.source += kLineEnd;
          } else {
            out_.source += '$';  // compiled with PCRE2_DOLLAR_ENDONLY
          }
          break;
        default:
          CopyChar();
          break;
      }
    }
    Mark();
    return std::move(out_);
  }

 private:
  // An escape inside a class or a plain class character, resolved.
  struct ClassAtom {
    bool is_set = false;  // \d \w \s and their negations: no single value
    char32_t value = 0;
    std::string set_items;
  };

  char At(std::size_t i) const { return i < p_.size() ? p_[i] : '\0'; }

  // {n} {n,} {n,m} at pos_.
  bool OpensQuantifier() const {
    std::size_t i = pos_ + 1;
    if (!IsDigit(At(i))) return false;
    while (IsDigit(At(i))) ++i;
    if (At(i) == ',') {
      ++i;
      while (IsDigit(At(i))) ++i;
    }
    return At(i) == '}';
  }

  void Mark() {
    if (!out_.offsets.empty() && out_.offsets.back().first == out_.source.size()) {
      out_.offsets.back().second = pos_;
    } else {
      out_.offsets.emplace_back(out_.source.size(), pos_);
    }
  }

  void CopyChar() {
    const std::size_t start = pos_;
    DecodeUtf8At(p_, pos_);
    out_.source.append(p_.substr(start, pos_ - start));
  }

  char32_t DecodeChar() { return DecodeUtf8At(p_, pos_); }

  // A literal code point outside a class.
  void AppendLiteral(char32_t c) {
    if (IsSurrogate(c)) {
      out_.source += kNever;
    } else if (c >= 0x80) {
      AppendUtf8(out_.source, c);
    } else if (IsAsciiAlnum(static_cast<char>(c))) {
      out_.source += static_cast<char>(c);
    } else {
      AppendHexEscape(out_.source, c);
    }
  }

  // A code point inside a class; a lone surrogate can never match UTF-8 text, so it adds
  // nothing.
  void AppendClassValue(char32_t c) {
    if (IsSurrogate(c)) return;
    if (c >= 0x80) {
      AppendUtf8(out_.source, c);
    } else if (IsAsciiAlnum(static_cast<char>(c))) {
      out_.source += static_cast<char>(c);
    } else {
      AppendHexEscape(out_.source, c);
    }
  }

  // \xHH and \uXXXX with pos_ on the letter; -1 when the digits are not all there (the
  // escape is then the letter itself). A surrogate pair written as two \u escapes is one
  // code point.
  long ParseHexEscape() {
    const char kind = p_[pos_];
    const int digits = kind == 'x' ? 2 : 4;
    long value = ParseHexDigits(pos_ + 1, digits);
    if (value < 0) return -1;
    pos_ += 1 + digits;
    if (kind == 'u' && value >= 0xD800 && value <= 0xDBFF && At(pos_) == '\\' &&
        At(pos_ + 1) == 'u') {
      const long low = ParseHexDigits(pos_ + 2, 4);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        pos_ += 6;
        value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
      }
    }
    return value;
  }

  long ParseHexDigits(std::size_t from, int digits) const {
    long value = 0;
    for (int k = 0; k < digits; ++k) {
      const int h = HexValue(At(from + k));
      if (h < 0) return -1;
      value = value * 16 + h;
    }
    return value;
  }

  // Legacy octal escape with pos_ on its first digit (0-7): up to three digits, at most 0377.
  char32_t ParseLegacyOctal() {
    const char first = p_[pos_++];
    char32_t value = static_cast<char32_t>(first - '0');
    const int max_more = first <= '3' ? 2 : 1;
    for (int k = 0; k < max_more && IsOctal(At(pos_)); ++k) {
      value = value * 8 + static_cast<char32_t>(p_[pos_++] - '0');
    }
    return value;
  }

  // \cX with pos_ on the 'c'. Returns false (consuming nothing) when X is not a control
  // letter, in which case the backslash stands for itself.
  bool ParseControl(bool in_class, char32_t* value) {
    const char x = At(pos_ + 1);
    const bool ok = IsAsciiLetter(x) || (in_class && (IsDigit(x) || x == '_'));
    if (!ok) return false;
    *value = static_cast<char32_t>(x) % 32;
    pos_ += 2;
    return true;
  }

  void TranslateEscape() {
    ++pos_;  // the backslash
    if (pos_ >= p_.size()) {
      out_.source += '\\';  // PCRE2 reports the trailing backslash
      return;
    }
    const char c = p_[pos_];
    switch (c) {
      case 'd':
      case 'w':
      case 'b':
      case 'B':
      case 'n':
      case 'r':
      case 't':
      case 'f':
        out_.source += '\\';
        out_.source += c;
        ++pos_;
        return;
      case 'D':
      case 'W':
        // Inside a class: PCRE2 10.42's JIT, matching with PCRE2_MATCH_INVALID_UTF, lets a
        // bare \D or \W match no character past ASCII.
        out_.source += "[\\";
        out_.source += c;
        out_.source += ']';
        ++pos_;
        return;
      case 's':
      case 'S':
        out_.source += c == 's' ? "[" : "[^";
        out_.source += kSpaceItems;
        out_.source += ']';
        ++pos_;
        return;
      case 'v':
        ++pos_;
        AppendLiteral(0x0B);
        return;
      case 'c': {
        char32_t value = 0;
        if (ParseControl(false, &value)) {
          AppendLiteral(value);
        } else {
          out_.source += "\\\\";  // the 'c' follows as an ordinary character
        }
        return;
      }
      case 'x':
      case 'u': {
        const long value = ParseHexEscape();
        if (value >= 0) {
          AppendLiteral(static_cast<char32_t>(value));
        } else {
          out_.source += c;
          ++pos_;
        }
        return;
      }
      default:
        break;
    }
    if (IsDigit(c)) {
      TranslateDecimalEscape();
      return;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      CopyChar();
      return;
    }
    // Any other letter stands for itself, as in ECMAScript; PCRE2 would read many of them as
    // its own escapes (\a \e \h \K \N \Q \R \X \p \g \k ...). Other ASCII characters keep the
    // backslash, which PCRE2 reads as "this character literally".
    if (!IsAsciiLetter(c)) out_.source += '\\';
    out_.source += c;
    ++pos_;
  }

  void TranslateDecimalEscape() {
    const char first = p_[pos_];
    if (first != '0') {
      std::size_t end = pos_;
      long number = 0;
      while (IsDigit(At(end)) && number <= group_count_) {
        number = number * 10 + (p_[end] - '0');
        ++end;
      }
      while (IsDigit(At(end))) ++end;  // a number too large for a group, read whole
      if (number <= group_count_) {
        out_.source += "\\g{";
        out_.source.append(p_.substr(pos_, end - pos_));
        out_.source += '}';
        pos_ = end;
        return;
      }
      if (first == '8' || first == '9') {  // no octal digit: the digit itself
        out_.source += first;
        ++pos_;
        return;
      }
    }
    AppendLiteral(ParseLegacyOctal());
  }

  ClassAtom ParseClassAtom() {
    ClassAtom atom;
    if (p_[pos_] != '\\') {
      atom.value = DecodeChar();
      return atom;
    }
    ++pos_;
    if (pos_ >= p_.size()) {
      atom.value = '\\';
      return atom;
    }
    const char c = p_[pos_];
    switch (c) {
      case 'd':
      case 'D':
      case 'w':
      case 'W':
        atom.is_set = true;
        atom.set_items = {'\\', c};
        ++pos_;
        return atom;
      case 's':
      case 'S':
        atom.is_set = true;
        atom.set_items = c == 's' ? kSpaceItems : kNonSpaceItems;
        ++pos_;
        return atom;
      case 'b':
        atom.value = 0x08;
        ++pos_;
        return atom;
      case 'n':
        atom.value = 0x0A;
        ++pos_;
        return atom;
      case 'r':
        atom.value = 0x0D;
        ++pos_;
        return atom;
      case 't':
        atom.value = 0x09;
        ++pos_;
        return atom;
      case 'f':
        atom.value = 0x0C;
        ++pos_;
        return atom;
      case 'v':
        atom.value = 0x0B;
        ++pos_;
        return atom;
      case 'c':
        if (!ParseControl(true, &atom.value)) atom.value = '\\';  // 'c' comes next
        return atom;
      case 'x':
      case 'u': {
        const long value = ParseHexEscape();
        if (value >= 0) {
          atom.value = static_cast<char32_t>(value);
        } else {
          atom.value = static_cast<char32_t>(c);
          ++pos_;
        }
        return atom;
      }
      default:
        break;
    }
    if (IsOctal(c)) {
      atom.value = ParseLegacyOctal();
      return atom;
    }
    atom.value = DecodeChar();  // any other escaped character is itself
    return atom;
  }

  void AppendClassAtom(const ClassAtom& atom) {
    if (atom.is_set) {
      out_.source += atom.set_items;
    } else {
      AppendClassValue(atom.value);
    }
  }

  void AppendClassRange(char32_t low, char32_t high) {
    if (low > high) {  // left for PCRE2 to report as out of order
      AppendHexEscape(out_.source, low);
      out_.source += '-';
      AppendHexEscape(out_.source, high);
      return;
    }
    // Surrogate code points never occur in UTF-8 text; PCRE2 refuses them as range ends.
    if (IsSurrogate(low)) low = 0xE000;
    if (IsSurrogate(high)) high = 0xD7FF;
    if (low > high) return;
    AppendHexEscape(out_.source, low);
    out_.source += '-';
    AppendHexEscape(out_.source, high);
  }

  void TranslateClass() {
    ++pos_;  // '['
    out_.source += '[';
    if (At(pos_) == '^') {
      out_.source += '^';
      ++pos_;
    }
    // ECMAScript has no "]" as first member: [] matches nothing and [^] anything, which is
    // what PCRE2_ALLOW_EMPTY_CLASS gives.
    while (pos_ < p_.size() && p_[pos_] != ']') {
      Mark();
      const ClassAtom first = ParseClassAtom();
      if (At(pos_) == '-' && pos_ + 1 < p_.size() && p_[pos_ + 1] != ']') {
        ++pos_;
        const ClassAtom second = ParseClassAtom();
        if (first.is_set || second.is_set) {  // no range: the hyphen is literal
          AppendClassAtom(first);
          out_.source += "\\-";
          AppendClassAtom(second);
        } else {
          AppendClassRange(first.value, second.value);
        }
      } else {
        AppendClassAtom(first);
      }
    }
    if (pos_ < p_.size()) {
      Mark();
      ++pos_;
      out_.source += ']';
    }
    // An unterminated class is left open for PCRE2 to report.
  }

  std::string_view p_;
  bool multiline_;
  int group_count_;
  std::size_t pos_ = 0;
  TranslatedPattern out_;
};

}  // namespace

std::size_t TranslatedPattern::OriginalOffset(std::size_t source_offset) const {
  auto it =
      std::upper_bound(offsets.begin(), offsets.end(), source_offset,
                       [](std::size_t value, const std::pair<std::size_t, std::size_t>& entry) {
                         return value < entry.first;
                       });
  if (it == offsets.begin()) return 0;
  return std::prev(it)->second;
}

TranslatedPattern TranslateEcmaScriptPattern(std::string_view pattern, bool multiline) {
  return Translator(pattern, multiline).Run();
}

}  // namespace brenvo
