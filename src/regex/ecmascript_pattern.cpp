#include "regex/ecmascript_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/utf8.h"
#include "regex/canonicalize.h"
#include "regex/pattern_errors.h"

namespace brenvo {
namespace {

// ECMAScript line terminators, as the class items PCRE2 reads.
constexpr std::string_view kDot = "[^\\n\\r\\x{2028}\\x{2029}]";
constexpr std::string_view kLineStart = "(?<![^\\n\\r\\x{2028}\\x{2029}])";
constexpr std::string_view kLineEnd = "(?![^\\n\\r\\x{2028}\\x{2029}])";
// ECMAScript \s: TAB LF VT FF CR, every Zs space (SP, NBSP, U+1680, U+2000-U+200A, U+202F,
// U+205F, U+3000), LS, PS and the BOM.
constexpr std::string_view kSpaceItems =
    "\\t-\\r\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}";
// Matches nothing: what a lone surrogate code unit becomes, since UTF-8 text has none.
constexpr std::string_view kNever = "(?!)";

// Deeper nesting of groups is refused before it could exhaust the stack of the recursive
// parser and of the passes over the tree.
constexpr int kMaxNesting = 1000;

constexpr std::string_view kNamedGroupError = "不支持命名分组 (?<名字>…)，请使用普通分组 (…)";
constexpr std::string_view kLookBehindError = "不支持后行断言 (?<= 和 (?<!";

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsAsciiAlnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

CharSet ClassEscapeSet(char letter) {
  CharSet set;
  switch (letter) {
    case 'd':
    case 'D':
      set.Add('0', '9');
      break;
    case 'w':
    case 'W':
      set.Add('0', '9');
      set.Add('A', 'Z');
      set.Add('_');
      set.Add('a', 'z');
      break;
    default:  // s S
      set.Add(0x09, 0x0D);
      set.Add(0x20);
      set.Add(0xA0);
      set.Add(0x1680);
      set.Add(0x2000, 0x200A);
      set.Add(0x2028, 0x2029);
      set.Add(0x202F);
      set.Add(0x205F);
      set.Add(0x3000);
      set.Add(0xFEFF);
      break;
  }
  if (letter >= 'A' && letter <= 'Z') return set.Complement();
  return set;
}

// Capturing groups in the whole pattern: decides whether \N is a back-reference or a legacy
// octal escape, as ECMAScript does.
std::uint32_t CountCapturingGroups(std::string_view p) {
  std::uint32_t count = 0;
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
    } else if (c == '(' && at(i + 1) != '?') {
      ++count;
    }
  }
  return count;
}

class Parser {
 public:
  explicit Parser(std::string_view pattern)
      : p_(pattern), total_groups_(CountCapturingGroups(pattern)) {}

  ParsedPattern Run() {
    const std::uint32_t root = ParseDisjunction(0);
    if (!error_ && pos_ < p_.size()) {  // only an unmatched ")" ends the top level early
      Fail(PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS, pos_);
    }
    ParsedPattern out;
    if (error_) {
      out.error = std::move(error_);
      return out;
    }
    tree_.root = root;
    tree_.group_count = group_number_;
    out.tree = std::move(tree_);
    return out;
  }

 private:
  using Kind = PatternNode::Kind;

  // A class member: a character or, for \d \w \s and their negations, a set.
  struct ClassAtom {
    bool is_set = false;
    char32_t value = 0;
    CharSet set;
  };

  char At(std::size_t i) const { return i < p_.size() ? p_[i] : '\0'; }

  void Fail(std::string_view message, std::size_t offset) {
    if (!error_) error_ = PatternSyntaxError{std::string(message), offset};
  }
  void Fail(int pcre2_code, std::size_t offset) {
    Fail(ChinesePatternError(pcre2_code).value_or("表达式无效"), offset);
  }

  std::uint32_t AddNode(PatternNode node) {
    tree_.nodes.push_back(std::move(node));
    return static_cast<std::uint32_t>(tree_.nodes.size() - 1);
  }
  std::uint32_t AddNode(Kind kind, char32_t value = 0, std::uint32_t index = 0) {
    PatternNode node;
    node.kind = kind;
    node.value = value;
    node.index = index;
    return AddNode(std::move(node));
  }
  std::uint32_t AddClass(CharSet members, bool negated, char escape) {
    tree_.classes.push_back(PatternClass{std::move(members), negated, escape});
    return AddNode(Kind::kClass, 0, static_cast<std::uint32_t>(tree_.classes.size() - 1));
  }

  std::uint32_t ParseDisjunction(int depth) {
    std::vector<std::uint32_t> alternatives;
    alternatives.push_back(ParseAlternative(depth));
    while (!error_ && At(pos_) == '|') {
      ++pos_;
      alternatives.push_back(ParseAlternative(depth));
    }
    if (alternatives.size() == 1) return alternatives[0];
    PatternNode node;
    node.kind = Kind::kAlternation;
    node.children = std::move(alternatives);
    return AddNode(std::move(node));
  }

  std::uint32_t ParseAlternative(int depth) {
    std::vector<std::uint32_t> terms;
    while (!error_ && pos_ < p_.size() && p_[pos_] != '|' && p_[pos_] != ')') {
      terms.push_back(ParseTerm(depth));
    }
    if (terms.empty()) return AddNode(Kind::kEmpty);
    if (terms.size() == 1) return terms[0];
    PatternNode node;
    node.kind = Kind::kSequence;
    node.children = std::move(terms);
    return AddNode(std::move(node));
  }

  // {n} {n,} {n,m} at `i`.
  bool QuantifierAt(std::size_t i) const {
    if (At(i) != '{') return false;
    ++i;
    if (!IsDigit(At(i))) return false;
    while (IsDigit(At(i))) ++i;
    if (At(i) == ',') {
      ++i;
      while (IsDigit(At(i))) ++i;
    }
    return At(i) == '}';
  }
  bool QuantifierStartsAt(std::size_t i) const {
    const char c = At(i);
    return c == '*' || c == '+' || c == '?' || QuantifierAt(i);
  }

  // Decimal digits at pos_, saturating at kUnbounded (a count that large is unbounded).
  std::uint32_t ParseCount() {
    std::uint64_t value = 0;
    while (IsDigit(At(pos_))) {
      value =
          std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(p_[pos_] - '0'), kUnbounded);
      ++pos_;
    }
    return static_cast<std::uint32_t>(value);
  }

  std::uint32_t ParseTerm(int depth) {
    const std::uint32_t groups_before = group_number_;
    bool quantifiable = true;
    std::uint32_t atom = 0;
    const char c = p_[pos_];
    switch (c) {
      case '^':
        ++pos_;
        atom = AddNode(Kind::kLineStart);
        quantifiable = false;
        break;
      case '$':
        ++pos_;
        atom = AddNode(Kind::kLineEnd);
        quantifiable = false;
        break;
      case '\\':
        if (At(pos_ + 1) == 'b' || At(pos_ + 1) == 'B') {
          atom = AddNode(At(pos_ + 1) == 'b' ? Kind::kWordBoundary : Kind::kNotWordBoundary);
          pos_ += 2;
          quantifiable = false;
        } else {
          atom = ParseAtomEscape();
        }
        break;
      case '(':
        atom = ParseGroup(depth);
        break;
      case '.':
        ++pos_;
        atom = AddNode(Kind::kDot);
        break;
      case '[':
        atom = ParseClass();
        break;
      case '*':
      case '+':
      case '?':
        Fail(PCRE2_ERROR_QUANTIFIER_INVALID, pos_);
        return 0;
      default:
        if (QuantifierAt(pos_)) {
          Fail(PCRE2_ERROR_QUANTIFIER_INVALID, pos_);
          return 0;
        }
        // Any other character, "{" "}" and "]" included, stands for itself.
        atom = AddNode(Kind::kChar, DecodeUtf8At(p_, pos_));
        break;
    }
    if (error_ || !QuantifierStartsAt(pos_)) return atom;
    if (!quantifiable) {
      Fail(PCRE2_ERROR_QUANTIFIER_INVALID, pos_);
      return 0;
    }
    PatternNode repeat;
    repeat.kind = Kind::kRepeat;
    repeat.children.push_back(atom);
    repeat.first_group = groups_before + 1;
    repeat.group_count = group_number_ - groups_before;
    switch (p_[pos_]) {
      case '*':
        repeat.min = 0;
        repeat.max = kUnbounded;
        ++pos_;
        break;
      case '+':
        repeat.min = 1;
        repeat.max = kUnbounded;
        ++pos_;
        break;
      case '?':
        repeat.min = 0;
        repeat.max = 1;
        ++pos_;
        break;
      default: {  // {n} {n,} {n,m}
        ++pos_;
        repeat.min = repeat.max = ParseCount();
        if (At(pos_) == ',') {
          ++pos_;
          repeat.max = IsDigit(At(pos_)) ? ParseCount() : kUnbounded;
        }
        if (repeat.min > repeat.max) {
          Fail(PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER, pos_);
          return 0;
        }
        ++pos_;  // '}'
        break;
      }
    }
    if (At(pos_) == '?') {
      repeat.greedy = false;
      ++pos_;
    }
    if (QuantifierStartsAt(pos_)) {  // a*+ a{2}{3} a??? ...
      Fail(PCRE2_ERROR_QUANTIFIER_INVALID, pos_);
      return 0;
    }
    return AddNode(std::move(repeat));
  }

  std::uint32_t ParseGroup(int depth) {
    const std::size_t open = pos_;
    if (depth >= kMaxNesting) {
      Fail(PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP, open);
      return 0;
    }
    ++pos_;
    Kind kind = Kind::kGroup;
    std::uint32_t number = 0;
    if (At(pos_) == '?') {
      switch (At(pos_ + 1)) {
        case ':':
          break;
        case '=':
          kind = Kind::kLookahead;
          break;
        case '!':
          kind = Kind::kNegativeLookahead;
          break;
        case '<':
          Fail(At(pos_ + 2) == '=' || At(pos_ + 2) == '!' ? kLookBehindError : kNamedGroupError,
               open);
          return 0;
        default:  // (?i) (?#...) (?>...) (?|...) (?P<...>) (?1) ...
          Fail(PCRE2_ERROR_INVALID_AFTER_PARENS_QUERY, open);
          return 0;
      }
      pos_ += 2;
    } else {
      number = ++group_number_;
    }
    const std::uint32_t body = ParseDisjunction(depth + 1);
    if (error_) return 0;
    if (At(pos_) != ')') {
      Fail(PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS, p_.size());
      return 0;
    }
    ++pos_;
    PatternNode node;
    node.kind = kind;
    node.index = number;
    node.children.push_back(body);
    return AddNode(std::move(node));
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
    const bool ok =
        IsAsciiLetter(static_cast<unsigned char>(x)) || (in_class && (IsDigit(x) || x == '_'));
    if (!ok) return false;
    *value = static_cast<char32_t>(x) % 32;
    pos_ += 2;
    return true;
  }

  // A control escape (\f \n \r \t \v) at pos_, or 0.
  static char32_t ControlEscape(char c) {
    switch (c) {
      case 'f':
        return 0x0C;
      case 'n':
        return 0x0A;
      case 'r':
        return 0x0D;
      case 't':
        return 0x09;
      case 'v':
        return 0x0B;
      default:
        return 0;
    }
  }

  std::uint32_t ParseAtomEscape() {
    ++pos_;  // the backslash
    if (pos_ >= p_.size()) {
      Fail(PCRE2_ERROR_END_BACKSLASH, p_.size());
      return 0;
    }
    const char c = p_[pos_];
    switch (c) {
      case 'd':
      case 'D':
      case 'w':
      case 'W':
      case 's':
      case 'S':
        ++pos_;
        return AddClass(ClassEscapeSet(c), false, c);
      case 'c': {
        char32_t value = 0;
        if (!ParseControl(false, &value)) return AddNode(Kind::kChar, '\\');  // 'c' comes next
        return AddNode(Kind::kChar, value);
      }
      case 'x':
      case 'u': {
        const long value = ParseHexEscape();
        if (value >= 0) return AddNode(Kind::kChar, static_cast<char32_t>(value));
        ++pos_;
        return AddNode(Kind::kChar, static_cast<char32_t>(c));
      }
      default:
        break;
    }
    if (const char32_t control = ControlEscape(c)) {
      ++pos_;
      return AddNode(Kind::kChar, control);
    }
    if (IsDigit(c)) {
      if (c != '0') {
        // A number no greater than the count of groups is a back-reference; any other is a
        // legacy octal escape, or the digit itself for 8 and 9.
        std::size_t end = pos_;
        std::uint64_t number = 0;
        while (IsDigit(At(end))) {
          number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(p_[end] - '0'),
                                           kUnbounded);
          ++end;
        }
        if (number <= total_groups_) {
          pos_ = end;
          return AddNode(Kind::kBackReference, 0, static_cast<std::uint32_t>(number));
        }
        if (c == '8' || c == '9') {
          ++pos_;
          return AddNode(Kind::kChar, static_cast<char32_t>(c));
        }
      }
      return AddNode(Kind::kChar, ParseLegacyOctal());
    }
    // Any other character stands for itself.
    return AddNode(Kind::kChar, DecodeUtf8At(p_, pos_));
  }

  ClassAtom ParseClassAtom() {
    ClassAtom atom;
    if (p_[pos_] != '\\') {
      atom.value = DecodeUtf8At(p_, pos_);
      return atom;
    }
    ++pos_;
    if (pos_ >= p_.size()) {
      atom.value = '\\';  // the class is left unterminated
      return atom;
    }
    const char c = p_[pos_];
    switch (c) {
      case 'd':
      case 'D':
      case 'w':
      case 'W':
      case 's':
      case 'S':
        atom.is_set = true;
        atom.set = ClassEscapeSet(c);
        ++pos_;
        return atom;
      case 'b':
        atom.value = 0x08;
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
    if (const char32_t control = ControlEscape(c)) {
      atom.value = control;
      ++pos_;
      return atom;
    }
    if (IsOctal(c)) {
      atom.value = ParseLegacyOctal();
      return atom;
    }
    atom.value = DecodeUtf8At(p_, pos_);  // any other escaped character is itself
    return atom;
  }

  static void AddClassAtom(CharSet& members, const ClassAtom& atom) {
    if (atom.is_set) {
      members.Add(atom.set);
    } else {
      members.Add(atom.value);
    }
  }

  std::uint32_t ParseClass() {
    ++pos_;  // '['
    bool negated = false;
    if (At(pos_) == '^') {
      negated = true;
      ++pos_;
    }
    // There is no "]" as first member: [] matches nothing and [^] anything.
    CharSet members;
    while (pos_ < p_.size() && p_[pos_] != ']') {
      const std::size_t atom_start = pos_;
      const ClassAtom first = ParseClassAtom();
      if (At(pos_) == '-' && pos_ + 1 < p_.size() && p_[pos_ + 1] != ']') {
        ++pos_;
        const ClassAtom second = ParseClassAtom();
        if (first.is_set || second.is_set) {  // no range: the hyphen is literal
          AddClassAtom(members, first);
          members.Add('-');
          AddClassAtom(members, second);
        } else if (first.value > second.value) {
          Fail(PCRE2_ERROR_CLASS_RANGE_ORDER, atom_start);
          return 0;
        } else {
          members.Add(first.value, second.value);
        }
      } else {
        AddClassAtom(members, first);
      }
    }
    if (pos_ >= p_.size()) {
      Fail(PCRE2_ERROR_MISSING_SQUARE_BRACKET, p_.size());
      return 0;
    }
    ++pos_;
    return AddClass(std::move(members), negated, 0);
  }

  std::string_view p_;
  std::uint32_t total_groups_;
  std::uint32_t group_number_ = 0;
  std::size_t pos_ = 0;
  PatternTree tree_;
  std::optional<PatternSyntaxError> error_;
};

bool CanMatchEmpty(const PatternTree& tree, std::uint32_t index) {
  const PatternNode& node = tree.nodes[index];
  switch (node.kind) {
    case PatternNode::Kind::kChar:
    case PatternNode::Kind::kClass:
    case PatternNode::Kind::kDot:
      return false;
    case PatternNode::Kind::kGroup:
      return CanMatchEmpty(tree, node.children[0]);
    case PatternNode::Kind::kRepeat:
      return node.min == 0 || CanMatchEmpty(tree, node.children[0]);
    case PatternNode::Kind::kSequence:
      return std::all_of(node.children.begin(), node.children.end(),
                         [&](std::uint32_t child) { return CanMatchEmpty(tree, child); });
    case PatternNode::Kind::kAlternation:
      return std::any_of(node.children.begin(), node.children.end(),
                         [&](std::uint32_t child) { return CanMatchEmpty(tree, child); });
    default:  // the empty alternative, assertions, look-ahead, back-references
      return true;
  }
}

// The capture groups that every match of the node sets (sorted).
std::vector<std::uint32_t> MandatoryGroups(const PatternTree& tree, std::uint32_t index) {
  const PatternNode& node = tree.nodes[index];
  using Kind = PatternNode::Kind;
  std::vector<std::uint32_t> groups;
  switch (node.kind) {
    case Kind::kGroup:
    case Kind::kLookahead:  // its groups stay set after it
      groups = MandatoryGroups(tree, node.children[0]);
      if (node.index != 0) groups.insert(groups.begin(), node.index);
      break;
    case Kind::kRepeat:
      if (node.min > 0) groups = MandatoryGroups(tree, node.children[0]);
      break;
    case Kind::kSequence:
      for (std::uint32_t child : node.children) {
        const std::vector<std::uint32_t> more = MandatoryGroups(tree, child);
        groups.insert(groups.end(), more.begin(), more.end());
      }
      std::sort(groups.begin(), groups.end());
      break;
    case Kind::kAlternation:
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        const std::vector<std::uint32_t> more = MandatoryGroups(tree, node.children[i]);
        if (i == 0) {
          groups = more;
        } else {
          std::vector<std::uint32_t> both;
          std::set_intersection(groups.begin(), groups.end(), more.begin(), more.end(),
                                std::back_inserter(both));
          groups = std::move(both);
        }
      }
      break;
    default:
      break;
  }
  return groups;
}

// Whether the node refers back to a group numbered from `first` to `last`.
bool RefersBackTo(const PatternTree& tree, std::uint32_t index, std::uint32_t first,
                  std::uint32_t last) {
  const PatternNode& node = tree.nodes[index];
  if (node.kind == PatternNode::Kind::kBackReference) {
    return node.index >= first && node.index <= last;
  }
  return std::any_of(node.children.begin(), node.children.end(),
                     [&](std::uint32_t child) { return RefersBackTo(tree, child, first, last); });
}

// A class or character that no text character can match.
bool MatchesNothing(const PatternTree& tree, const PatternNode& node) {
  static const CharSet kSurrogates = CharSet::Of(0xD800, 0xDFFF);
  if (node.kind == PatternNode::Kind::kChar) return IsSurrogate(node.value);
  if (node.kind != PatternNode::Kind::kClass) return false;
  const PatternClass& cls = tree.classes[node.index];
  const CharSet matched = cls.negated ? cls.members.Complement() : cls.members;
  return matched.Minus(kSurrogates).Empty();
}

bool NeedsOwnMatcherAt(const PatternTree& tree, std::uint32_t index, bool ignore_case) {
  const PatternNode& node = tree.nodes[index];
  using Kind = PatternNode::Kind;
  if (node.kind == Kind::kBackReference) return ignore_case;
  // An atom repeated no time at all matches the empty text and leaves its groups unset.
  // Without groups it is left out of PCRE2's source; groups inside must keep their numbers,
  // and PCRE2's start-of-match analysis misreads such an atom that holds an anchor or a
  // look-ahead (it would find no "b" in "xb" for (?:a|^){0}b).
  if (node.kind == Kind::kRepeat && node.max == 0) return node.group_count > 0;
  if (node.kind == Kind::kRepeat) {
    const PatternNode& atom = tree.nodes[node.children[0]];
    switch (atom.kind) {
      case Kind::kBackReference:
      case Kind::kLookahead:
      case Kind::kNegativeLookahead:
        return true;
      case Kind::kChar:
      case Kind::kClass:
        if (node.min == 0 && MatchesNothing(tree, atom)) return true;
        break;
      case Kind::kGroup:
        // ECMAScript resets the groups inside at every iteration and refuses an empty
        // iteration past the minimum; PCRE2 keeps the groups of earlier iterations and ends
        // the loop at an empty one. The reset shows only where an iteration can leave a
        // group unset or refer back to one before setting it.
        if (node.group_count > 0 && node.max >= 2) {
          const std::uint32_t last = node.first_group + node.group_count - 1;
          if (MandatoryGroups(tree, node.children[0]).size() < node.group_count ||
              RefersBackTo(tree, node.children[0], node.first_group, last)) {
            return true;
          }
        }
        if (node.max > node.min && CanMatchEmpty(tree, node.children[0])) return true;
        break;
      default:
        break;
    }
  }
  return std::any_of(node.children.begin(), node.children.end(), [&](std::uint32_t child) {
    return NeedsOwnMatcherAt(tree, child, ignore_case);
  });
}

void AppendHexEscape(std::string& out, char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
  out += buf;
}

class Pcre2Emitter {
 public:
  Pcre2Emitter(const PatternTree& tree, bool ignore_case, bool multiline, bool callouts)
      : tree_(tree), ignore_case_(ignore_case), multiline_(multiline), callouts_(callouts) {}

  std::string Run() {
    out_.reserve(tree_.nodes.size() * 4 + 8);
    Emit(tree_.root);
    return std::move(out_);
  }

 private:
  using Kind = PatternNode::Kind;

  // PCRE2 folds "s" with "ſ" and "k" with the Kelvin sign, and characters past ASCII in its
  // own way; ECMAScript folds none of these pairs. Such items are matched case-sensitively
  // against their ECMAScript case closure; other ASCII letters are left to PCRE2's folding.
  enum class CaseNeed { kAny, kFolded, kExact };

  static bool IsFoldedAlike(char32_t c) {
    return IsAsciiLetter(c) && c != 's' && c != 'S' && c != 'k' && c != 'K';
  }

  void SetCaseless(bool caseless) {
    if (caseless == caseless_) return;
    out_ += caseless ? "(?i)" : "(?-i)";
    caseless_ = caseless;
  }

  void AppendLiteral(char32_t c) {
    if (IsSurrogate(c)) {
      out_ += kNever;
    } else if (c >= 0x80) {
      AppendUtf8(out_, c);
    } else if (IsAsciiAlnum(c)) {
      out_ += static_cast<char>(c);
    } else {
      AppendHexEscape(out_, c);
    }
  }

  void AppendSet(const CharSet& set, bool negated) {
    static const CharSet kSurrogates = CharSet::Of(0xD800, 0xDFFF);
    // Surrogate code points never occur in UTF-8 text; PCRE2 refuses them.
    const CharSet items = set.Minus(kSurrogates);
    if (items.Empty()) {
      out_ += negated ? "[^]" : kNever;  // compiled with PCRE2_ALLOW_EMPTY_CLASS
      return;
    }
    out_ += negated ? "[^" : "[";
    for (const CharSet::Range& r : items.Ranges()) {
      if (r.low == r.high) {
        if (r.low >= 0x80 || IsAsciiAlnum(r.low)) {
          AppendLiteral(r.low);
        } else {
          AppendHexEscape(out_, r.low);
        }
      } else {
        AppendHexEscape(out_, r.low);
        out_ += '-';
        AppendHexEscape(out_, r.high);
      }
    }
    out_ += ']';
  }

  void EmitChar(char32_t c) {
    if (!ignore_case_ || IsSurrogate(c) || (c < 0x80 && !IsAsciiLetter(c))) {
      AppendLiteral(c);
      return;
    }
    if (IsFoldedAlike(c)) {
      SetCaseless(true);
      AppendLiteral(c);
      return;
    }
    SetCaseless(false);
    const CharSet closure = CaseClosure(CharSet::Of(c, c));
    char32_t single = 0;
    if (closure.IsSingle(&single)) {
      AppendLiteral(c);
    } else {
      AppendSet(closure, false);
    }
  }

  void EmitClass(const PatternClass& cls) {
    switch (cls.escape) {  // class escapes hold no letter whose case matters
      case 'd':
      case 'w':
        out_ += '\\';
        out_ += cls.escape;
        return;
      case 'D':
      case 'W':
        // Inside a class: PCRE2 10.42's JIT, matching with PCRE2_MATCH_INVALID_UTF, lets a
        // bare \D or \W match no character past ASCII.
        out_ += "[\\";
        out_ += cls.escape;
        out_ += ']';
        return;
      case 's':
      case 'S':
        out_ += cls.escape == 's' ? "[" : "[^";
        out_ += kSpaceItems;
        out_ += ']';
        return;
      default:
        break;
    }
    if (!ignore_case_) {
      AppendSet(cls.members, cls.negated);
      return;
    }
    static const CharSet kLetters = [] {
      CharSet set = CharSet::Of('A', 'Z');
      set.Add('a', 'z');
      set.Add(0x80, kMaxCodePoint);
      return set;
    }();
    static const CharSet kFoldedOtherwise = [] {
      CharSet set = CharSet::Of(0x80, kMaxCodePoint);
      for (char c : {'s', 'S', 'k', 'K'}) set.Add(static_cast<char32_t>(c));
      return set;
    }();
    if (!cls.members.Intersects(kFoldedOtherwise)) {
      if (cls.members.Intersects(kLetters)) SetCaseless(true);
      AppendSet(cls.members, cls.negated);
      return;
    }
    SetCaseless(false);
    AppendSet(CaseClosure(cls.members), cls.negated);
  }

  void EmitQuantifier(const PatternNode& node) {
    if (node.min == 0 && node.max == kUnbounded) {
      out_ += '*';
    } else if (node.min == 1 && node.max == kUnbounded) {
      out_ += '+';
    } else if (node.min == 0 && node.max == 1) {
      out_ += '?';
    } else {
      out_ += '{';
      out_ += std::to_string(node.min);
      if (node.max != node.min) {
        out_ += ',';
        if (node.max != kUnbounded) out_ += std::to_string(node.max);
      }
      out_ += '}';
    }
    if (!node.greedy) out_ += '?';
  }

  void EmitGroup(std::string_view open, std::uint32_t body) {
    out_ += open;
    const bool caseless = caseless_;
    Emit(body);
    out_ += ')';
    caseless_ = caseless;  // PCRE2 ends an option setting with its group
  }

  void Emit(std::uint32_t index) {
    const PatternNode& node = tree_.nodes[index];
    switch (node.kind) {
      case Kind::kEmpty:
        break;
      case Kind::kChar:
        EmitChar(node.value);
        break;
      case Kind::kClass:
        EmitClass(tree_.classes[node.index]);
        break;
      case Kind::kDot:
        out_ += kDot;
        break;
      case Kind::kLineStart:
        out_ += multiline_ ? kLineStart : "^";
        break;
      case Kind::kLineEnd:
        out_ += multiline_ ? kLineEnd : "$";  // compiled with PCRE2_DOLLAR_ENDONLY
        break;
      case Kind::kWordBoundary:
        out_ += "\\b";
        break;
      case Kind::kNotWordBoundary:
        out_ += "\\B";
        break;
      case Kind::kBackReference:
        if (callouts_) {
          // Callout numbers end at 255; later groups are named by a string.
          const std::string group = std::to_string(node.index);
          out_ += node.index <= 255 ? "(?C" + group + ")" : "(?C{" + group + "})";
        }
        out_ += "\\g{" + std::to_string(node.index) + "}";
        break;
      case Kind::kGroup:
        EmitGroup(node.index != 0 ? "(" : "(?:", node.children[0]);
        break;
      case Kind::kLookahead:
        EmitGroup("(?=", node.children[0]);
        break;
      case Kind::kNegativeLookahead:
        EmitGroup("(?!", node.children[0]);
        break;
      case Kind::kSequence:
        for (std::uint32_t child : node.children) Emit(child);
        break;
      case Kind::kAlternation:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) out_ += '|';
          Emit(node.children[i]);
        }
        break;
      case Kind::kRepeat:
        if (node.max == 0) break;  // matches the empty text; holds no group (see above)
        Emit(node.children[0]);
        EmitQuantifier(node);
        break;
    }
  }

  const PatternTree& tree_;
  bool ignore_case_;
  bool multiline_;
  bool callouts_;
  bool caseless_ = true;  // PCRE2's case mode at the current point, when case is ignored
  std::string out_;
};

}  // namespace

ParsedPattern ParseEcmaScriptPattern(std::string_view pattern) { return Parser(pattern).Run(); }

namespace {

// Repeats up to this many times count as a few steps.
constexpr std::uint32_t kFewRepeats = 64;

// Whether the node does at most a few steps wherever it is tried.
bool Bounded(const PatternTree& tree, const PatternNode& node) {
  switch (node.kind) {
    case PatternNode::Kind::kBackReference:
      return false;
    case PatternNode::Kind::kRepeat:
      if (node.max > kFewRepeats) return false;
      break;
    default:
      break;
  }
  return std::all_of(node.children.begin(), node.children.end(),
                     [&](std::uint32_t child) { return Bounded(tree, tree.nodes[child]); });
}

}  // namespace

bool AttemptsAreFewSteps(const PatternTree& tree) {
  using Kind = PatternNode::Kind;
  auto last_ok = [&](const PatternNode& node) {
    if (Bounded(tree, node)) return true;
    if (node.kind != Kind::kRepeat || node.min > kFewRepeats) return false;
    const Kind atom = tree.nodes[node.children[0]].kind;
    return atom == Kind::kChar || atom == Kind::kClass || atom == Kind::kDot;
  };
  const PatternNode& root = tree.Root();
  if (root.kind != Kind::kSequence) return last_ok(root);
  const auto& items = root.children;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (!Bounded(tree, tree.nodes[items[i]])) return false;
  }
  return items.empty() || last_ok(tree.nodes[items.back()]);
}

bool NeedsOwnMatcher(const PatternTree& tree, bool ignore_case) {
  return NeedsOwnMatcherAt(tree, tree.root, ignore_case);
}

std::string Pcre2Source(const PatternTree& tree, bool ignore_case, bool multiline,
                        bool work_callouts) {
  return Pcre2Emitter(tree, ignore_case, multiline, work_callouts).Run();
}

}  // namespace brenvo
