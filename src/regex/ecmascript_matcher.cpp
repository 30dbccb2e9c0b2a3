#include "regex/ecmascript_matcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/stop_flag.h"
#include "regex/canonicalize.h"
#include "regex/char_set.h"

namespace brenvo {
namespace {

// What a byte that starts no valid UTF-8 sequence decodes to: no atom matches it.
constexpr char32_t kInvalid = 0x110000;

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point at `pos` (< size) and its length in bytes; kInvalid and 1 for a byte that
// starts no valid sequence (shortest forms only, no surrogates, nothing past U+10FFFF).
[[gnu::always_inline]] inline char32_t Decode(const unsigned char* s, std::size_t size,
                                              std::size_t pos, std::size_t* len) {
  const unsigned b0 = s[pos];
  *len = 1;
  if (b0 < 0x80) return b0;
  if (b0 < 0xC2 || b0 > 0xF4) return kInvalid;
  if (b0 < 0xE0) {
    if (pos + 1 >= size || !IsContinuation(s[pos + 1])) return kInvalid;
    *len = 2;
    return ((b0 & 0x1F) << 6) | (s[pos + 1] & 0x3F);
  }
  if (b0 < 0xF0) {
    if (pos + 2 >= size || !IsContinuation(s[pos + 1]) || !IsContinuation(s[pos + 2])) {
      return kInvalid;
    }
    const char32_t c = ((b0 & 0x0F) << 12) | ((s[pos + 1] & 0x3F) << 6) | (s[pos + 2] & 0x3F);
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return kInvalid;
    *len = 3;
    return c;
  }
  if (pos + 3 >= size || !IsContinuation(s[pos + 1]) || !IsContinuation(s[pos + 2]) ||
      !IsContinuation(s[pos + 3])) {
    return kInvalid;
  }
  const char32_t c = ((b0 & 0x07) << 18) | ((s[pos + 1] & 0x3F) << 12) |
                     ((s[pos + 2] & 0x3F) << 6) | (s[pos + 3] & 0x3F);
  if (c < 0x10000 || c > 0x10FFFF) return kInvalid;
  *len = 4;
  return c;
}

inline bool IsLineTerminator(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

inline bool IsWordByte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
}

enum class Op : std::uint8_t {
  kChar,     // a: the character
  kLiteral,  // a, b: offset and length of its UTF-8 bytes in Program::literals
  kSet,      // a: index into Program::sets
  kAny,      // any character but a line terminator
  kFail,
  kInputStart,
  kInputEnd,
  kLineStart,
  kLineEnd,
  kWordBoundary,
  kNotWordBoundary,
  kSplit,          // go to a; on backtracking to b
  kJump,           // a
  kGroupOpen,      // a: the register keeping where group b starts
  kGroupClose,     // a: that register, b: the group
  kBackReference,  // a: the group
  kRepeatOne,      // a single-character atom (atom, a), from b to c times, flag: greedy
  kLoopInit,       // a: the counter register
  kLoopDecide,     // a: counter, b: min, c: max, d: the exit; the body follows; flag: greedy
  kLoopIterStart,  // a: register of the iteration's start; the groups b .. c-1 are reset
  kLoopIterEnd,    // a: counter, b: start register, c: min, d: the decision
  kLookStart,      // flag: negative; a: where a negative look-ahead goes on when its body fails
  kLookEnd,        // flag: negative
  kDispatch,       // a: index into Program::dispatches; the alternatives follow
  kMatch,
};

enum class AtomKind : std::uint8_t { kChar, kSet, kAny };

struct Instruction {
  Op op;
  AtomKind atom = AtomKind::kChar;
  bool flag = false;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint32_t d = 0;
};

// One entry of the backtracking stack. A tag of 0 or more is a choice point: go on at that
// instruction from `value`.
struct Frame {
  std::int32_t tag;
  std::uint32_t slot;
  std::size_t value;
  std::size_t extra;
};
constexpr std::int32_t kUndoCapture = -1;   // captures[slot] = value
constexpr std::int32_t kUndoRegister = -2;  // registers[slot] = value
constexpr std::int32_t kLookBarrier = -3;   // value: position; extra: negative; slot: go on
constexpr std::int32_t kGreedyBack = -4;    // slot: the kRepeatOne; value: position now;
                                            // extra: the least position
constexpr std::int32_t kLazyMore = -5;      // slot: the kRepeatOne; value: position;
                                            // extra: count

constexpr std::int32_t kDispatchNext = -6;  // slot: the kDispatch; value: position;
                                            // extra: the next candidate to try

// Alternations of this many alternatives or more go by their first character.
constexpr std::size_t kDispatchFrom = 8;
// Only alternatives that begin with one of so many characters at most.
constexpr std::uint64_t kDispatchMaxFirst = 64;

// Steps of work between two tests of the stop flag: a few microseconds.
constexpr std::uint64_t kStopCheckEvery = 1 << 14;
constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

}  // namespace

// An alternation whose every alternative begins with one of a few characters: at a position
// only the alternatives that can begin with the character there are tried, in their order.
struct Dispatch {
  std::unordered_map<char32_t, std::vector<std::uint32_t>> candidates;
  std::vector<std::uint32_t> starts;  // where each alternative's code begins
};

struct EcmaScriptMatcher::Program {
  std::vector<Instruction> code;
  std::vector<Dispatch> dispatches;
  std::vector<CharSet> sets;
  std::string literals;
  std::size_t group_count = 0;
  std::uint32_t register_count = 0;
  bool ignore_case = false;
  bool multiline = false;
  std::uint64_t max_work = 0;
  std::size_t max_frames = 0;

  // Where a match can start: without `any_start`, only at a character of `first` (lead
  // bytes that can begin one are marked in `first_lead`).
  bool any_start = true;
  CharSet first;
  std::array<bool, 256> first_lead{};

  // State of one attempt.
  const unsigned char* s = nullptr;
  std::size_t size = 0;
  std::vector<std::size_t> captures;
  std::vector<std::size_t> registers;
  std::vector<Frame> stack;
  bool overflow = false;

  // Work done in the current Find, and where it is next looked at: the end of the attempt's
  // share or of the search's, or the next test of the stop flag.
  std::uint64_t work = 0;
  std::uint64_t attempt_limit = kNoLimit;
  std::uint64_t next_stop_check = kNoLimit;
  std::uint64_t check_at = kNoLimit;
  const StopFlag* stop = nullptr;
  bool stopped = false;
  // Whether the attempt is to end now: its work or the search's is spent (kLimit), or the
  // stop flag is set (`stopped`).
  bool Checkpoint() {
    if (work >= attempt_limit) return true;
    if (work >= next_stop_check) {
      if (stop != nullptr && stop->IsSet()) {
        stopped = true;
        return true;
      }
      next_stop_check = work + kStopCheckEvery;
    }
    check_at = std::min(attempt_limit, next_stop_check);
    return false;
  }

  // Compilation.
  void Compile(const PatternTree& tree, std::uint32_t index);
  bool CompileDispatch(const PatternTree& tree, const PatternNode& node);
  std::uint32_t Emit(Instruction in) {
    code.push_back(in);
    return static_cast<std::uint32_t>(code.size() - 1);
  }
  std::uint32_t Here() const { return static_cast<std::uint32_t>(code.size()); }
  std::uint32_t AddSet(CharSet set) {
    sets.push_back(std::move(set));
    return static_cast<std::uint32_t>(sets.size() - 1);
  }
  // A single-character atom as kind and operand.
  void ResolveAtom(const PatternTree& tree, const PatternNode& node, AtomKind* kind,
                   std::uint32_t* value);
  bool IsPlainChar(const PatternNode& node) const;
  struct First {
    CharSet set;
    bool nullable = true;
    bool any = false;
  };
  First FirstOf(const PatternTree& tree, std::uint32_t index) const;
  CharSet ClassSet(const PatternClass& cls) const;
  CharSet CharClosure(char32_t c) const;

  // Matching.
  EcmaScriptMatcher::Result Run(std::size_t start, std::size_t* end);
  void Push(const Frame& f) {
    if (stack.size() >= max_frames) {
      overflow = true;
      return;
    }
    stack.push_back(f);
  }
  void SetCapture(std::uint32_t slot, std::size_t v) {
    if (!stack.empty()) Push({kUndoCapture, slot, captures[slot], 0});
    captures[slot] = v;
  }
  void SetRegister(std::uint32_t r, std::size_t v) {
    if (!stack.empty()) Push({kUndoRegister, r, registers[r], 0});
    registers[r] = v;
  }
  bool MatchAtom(AtomKind kind, std::uint32_t value, std::size_t pos, std::size_t* len) const {
    if (pos >= size) return false;
    const unsigned char b = s[pos];
    char32_t c = b;
    *len = 1;
    if (b >= 0x80) {
      c = Decode(s, size, pos, len);
      if (c == kInvalid) return false;
    }
    switch (kind) {
      case AtomKind::kChar:
        return c == value;
      case AtomKind::kSet:
        return sets[value].Contains(c);
      case AtomKind::kAny:
        return !IsLineTerminator(c);
    }
    return false;
  }
  bool AfterLineTerminator(std::size_t pos) const {
    if (pos == 0) return true;
    const unsigned char b = s[pos - 1];
    if (b == '\n' || b == '\r') return true;
    return pos >= 3 && (b == 0xA8 || b == 0xA9) && s[pos - 2] == 0x80 && s[pos - 3] == 0xE2;
  }
  bool BeforeLineTerminator(std::size_t pos) const {
    if (pos >= size) return true;
    const unsigned char b = s[pos];
    if (b == '\n' || b == '\r') return true;
    return b == 0xE2 && pos + 2 < size && s[pos + 1] == 0x80 &&
           (s[pos + 2] == 0xA8 || s[pos + 2] == 0xA9);
  }
  bool AtWordBoundary(std::size_t pos) const {
    const bool before = pos > 0 && IsWordByte(s[pos - 1]);
    const bool after = pos < size && IsWordByte(s[pos]);
    return before != after;
  }
  // Adds the characters it compares to `compared`.
  bool BackReference(std::uint32_t group, std::size_t* pos, std::size_t* compared) const;
  // The alternatives of the dispatch that can begin at `pos`; null for none.
  const std::vector<std::uint32_t>* Candidates(const Dispatch& d, std::size_t pos) const {
    if (pos >= size) return nullptr;
    std::size_t len = 1;
    const char32_t c = s[pos] < 0x80 ? s[pos] : Decode(s, size, pos, &len);
    const auto it = d.candidates.find(c);
    return it == d.candidates.end() ? nullptr : &it->second;
  }
};

bool EcmaScriptMatcher::Program::CompileDispatch(const PatternTree& tree, const PatternNode& node) {
  Dispatch d;
  for (std::uint32_t i = 0; i < node.children.size(); ++i) {
    const First f = FirstOf(tree, node.children[i]);
    if (f.nullable || f.any) return false;
    std::uint64_t members = 0;
    for (const CharSet::Range& r : f.set.Ranges()) members += r.high - r.low + 1;
    if (members > kDispatchMaxFirst) return false;
    for (const CharSet::Range& r : f.set.Ranges()) {
      for (char32_t c = r.low; c <= r.high; ++c) d.candidates[c].push_back(i);
    }
  }
  const std::uint32_t index = static_cast<std::uint32_t>(dispatches.size());
  dispatches.push_back(std::move(d));
  Emit({.op = Op::kDispatch, .a = index});
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> jumps;
  for (const std::uint32_t child : node.children) {
    starts.push_back(Here());
    Compile(tree, child);
    jumps.push_back(Emit({Op::kJump}));
  }
  for (std::uint32_t j : jumps) code[j].a = Here();
  dispatches[index].starts = std::move(starts);
  return true;
}

CharSet EcmaScriptMatcher::Program::CharClosure(char32_t c) const {
  CharSet set = CharSet::Of(c, c);
  return ignore_case ? CaseClosure(set) : set;
}

CharSet EcmaScriptMatcher::Program::ClassSet(const PatternClass& cls) const {
  CharSet set = ignore_case ? CaseClosure(cls.members) : cls.members;
  return cls.negated ? set.Complement() : set;
}

bool EcmaScriptMatcher::Program::IsPlainChar(const PatternNode& node) const {
  if (node.kind != PatternNode::Kind::kChar) return false;
  if (node.value >= 0xD800 && node.value <= 0xDFFF) return false;
  char32_t single = 0;
  return !ignore_case || CharClosure(node.value).IsSingle(&single);
}

void EcmaScriptMatcher::Program::ResolveAtom(const PatternTree& tree, const PatternNode& node,
                                             AtomKind* kind, std::uint32_t* value) {
  switch (node.kind) {
    case PatternNode::Kind::kChar:
      if (IsPlainChar(node)) {
        *kind = AtomKind::kChar;
        *value = node.value;
      } else {  // a lone surrogate (an empty set) or a character with other cases
        *kind = AtomKind::kSet;
        *value = AddSet(node.value >= 0xD800 && node.value <= 0xDFFF ? CharSet()
                                                                     : CharClosure(node.value));
      }
      return;
    case PatternNode::Kind::kClass:
      *kind = AtomKind::kSet;
      *value = AddSet(ClassSet(tree.classes[node.index]));
      return;
    default:
      *kind = AtomKind::kAny;
      *value = 0;
      return;
  }
}

void EcmaScriptMatcher::Program::Compile(const PatternTree& tree, std::uint32_t index) {
  const PatternNode& node = tree.nodes[index];
  using Kind = PatternNode::Kind;
  switch (node.kind) {
    case Kind::kEmpty:
      return;
    case Kind::kChar:
    case Kind::kClass:
    case Kind::kDot: {
      Instruction in{Op::kChar};
      ResolveAtom(tree, node, &in.atom, &in.a);
      if (in.atom == AtomKind::kSet) in.op = Op::kSet;
      if (in.atom == AtomKind::kAny) in.op = Op::kAny;
      Emit(in);
      return;
    }
    case Kind::kLineStart:
      Emit({multiline ? Op::kLineStart : Op::kInputStart});
      return;
    case Kind::kLineEnd:
      Emit({multiline ? Op::kLineEnd : Op::kInputEnd});
      return;
    case Kind::kWordBoundary:
      Emit({Op::kWordBoundary});
      return;
    case Kind::kNotWordBoundary:
      Emit({Op::kNotWordBoundary});
      return;
    case Kind::kBackReference:
      Emit({.op = Op::kBackReference, .a = node.index});
      return;
    case Kind::kGroup:
      if (node.index == 0) {
        Compile(tree, node.children[0]);
      } else {
        const std::uint32_t reg = register_count++;
        Emit({.op = Op::kGroupOpen, .a = reg});
        Compile(tree, node.children[0]);
        Emit({.op = Op::kGroupClose, .a = reg, .b = node.index});
      }
      return;
    case Kind::kLookahead:
    case Kind::kNegativeLookahead: {
      const bool negative = node.kind == Kind::kNegativeLookahead;
      const std::uint32_t start = Emit({.op = Op::kLookStart, .flag = negative});
      Compile(tree, node.children[0]);
      Emit({.op = Op::kLookEnd, .flag = negative});
      code[start].a = Here();
      return;
    }
    case Kind::kSequence: {
      const auto& children = node.children;
      for (std::size_t i = 0; i < children.size();) {
        // A run of plain characters is compared as bytes.
        std::size_t j = i;
        while (j < children.size() && IsPlainChar(tree.nodes[children[j]])) ++j;
        if (j - i >= 2) {
          const std::size_t offset = literals.size();
          for (std::size_t k = i; k < j; ++k) {
            const char32_t c = tree.nodes[children[k]].value;
            if (c < 0x80) {
              literals += static_cast<char>(c);
            } else {
              // UTF-8 by hand: core's AppendUtf8 would do as well, but keeps no surrogates.
              char buf[4];
              std::size_t n = 0;
              if (c < 0x800) {
                buf[n++] = static_cast<char>(0xC0 | (c >> 6));
              } else if (c < 0x10000) {
                buf[n++] = static_cast<char>(0xE0 | (c >> 12));
                buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
              } else {
                buf[n++] = static_cast<char>(0xF0 | (c >> 18));
                buf[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
              }
              buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
              literals.append(buf, n);
            }
          }
          Emit({.op = Op::kLiteral,
                .a = static_cast<std::uint32_t>(offset),
                .b = static_cast<std::uint32_t>(literals.size() - offset)});
          i = j;
        } else {
          Compile(tree, children[i]);
          ++i;
        }
      }
      return;
    }
    case Kind::kAlternation: {
      if (node.children.size() >= kDispatchFrom && CompileDispatch(tree, node)) return;
      std::vector<std::uint32_t> jumps;
      const std::size_t n = node.children.size();
      for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t split = 0;
        if (i + 1 < n) {
          split = Emit({Op::kSplit});
          code[split].a = split + 1;
        }
        Compile(tree, node.children[i]);
        if (i + 1 < n) {
          jumps.push_back(Emit({Op::kJump}));
          code[split].b = Here();
        }
      }
      for (std::uint32_t j : jumps) code[j].a = Here();
      return;
    }
    case Kind::kRepeat: {
      if (node.max == 0) return;  // nothing to do, and the groups inside stay as they are
      const PatternNode& atom = tree.nodes[node.children[0]];
      if (node.min == 1 && node.max == 1) {
        Compile(tree, node.children[0]);
        return;
      }
      if (atom.kind == Kind::kChar || atom.kind == Kind::kClass || atom.kind == Kind::kDot) {
        Instruction in{.op = Op::kRepeatOne, .flag = node.greedy, .b = node.min, .c = node.max};
        ResolveAtom(tree, atom, &in.atom, &in.a);
        Emit(in);
        return;
      }
      const std::uint32_t counter = register_count++;
      const std::uint32_t start = register_count++;
      Emit({.op = Op::kLoopInit, .a = counter});
      const std::uint32_t decide = Emit(
          {.op = Op::kLoopDecide, .flag = node.greedy, .a = counter, .b = node.min, .c = node.max});
      Emit({.op = Op::kLoopIterStart,
            .a = start,
            .b = 2 * node.first_group,
            .c = 2 * (node.first_group + node.group_count)});
      Compile(tree, node.children[0]);
      Emit({.op = Op::kLoopIterEnd, .a = counter, .b = start, .c = node.min, .d = decide});
      code[decide].d = Here();
      return;
    }
  }
}

EcmaScriptMatcher::Program::First EcmaScriptMatcher::Program::FirstOf(const PatternTree& tree,
                                                                      std::uint32_t index) const {
  const PatternNode& node = tree.nodes[index];
  using Kind = PatternNode::Kind;
  First f;
  switch (node.kind) {
    case Kind::kChar:
      if (node.value < 0xD800 || node.value > 0xDFFF) f.set = CharClosure(node.value);
      f.nullable = false;
      break;
    case Kind::kClass:
      f.set = ClassSet(tree.classes[node.index]);
      f.nullable = false;
      break;
    case Kind::kDot:
      f.set = CharSet::Of('\n', '\n');
      f.set.Add('\r');
      f.set.Add(0x2028, 0x2029);
      f.set = f.set.Complement();
      f.nullable = false;
      break;
    case Kind::kBackReference:
      f.any = true;
      break;
    case Kind::kGroup:
      return FirstOf(tree, node.children[0]);
    case Kind::kSequence:
      for (std::uint32_t child : node.children) {
        const First c = FirstOf(tree, child);
        f.set.Add(c.set);
        f.any = f.any || c.any;
        if (!c.nullable) {
          f.nullable = false;
          break;
        }
      }
      break;
    case Kind::kAlternation:
      f.nullable = false;
      for (std::uint32_t child : node.children) {
        const First c = FirstOf(tree, child);
        f.set.Add(c.set);
        f.any = f.any || c.any;
        f.nullable = f.nullable || c.nullable;
      }
      break;
    case Kind::kRepeat:
      if (node.max == 0) break;
      f = FirstOf(tree, node.children[0]);
      f.nullable = f.nullable || node.min == 0;
      break;
    default:  // the empty alternative, assertions and look-ahead consume nothing
      break;
  }
  return f;
}

bool EcmaScriptMatcher::Program::BackReference(std::uint32_t group, std::size_t* pos,
                                               std::size_t* compared) const {
  const std::size_t from = captures[2 * group];
  const std::size_t to = captures[2 * group + 1];
  if (from == kUnsetOffset || to == kUnsetOffset) return true;  // took no part: empty
  const std::size_t length = to - from;
  if (!ignore_case) {
    if (size - *pos < length) return false;
    *compared = length;
    if (std::memcmp(s + from, s + *pos, length) != 0) return false;
    *pos += length;
    return true;
  }
  std::size_t a = from;
  std::size_t b = *pos;
  while (a < to) {
    ++*compared;
    if (b >= size) return false;
    std::size_t la = 0;
    std::size_t lb = 0;
    const char32_t ca = Decode(s, size, a, &la);
    const char32_t cb = Decode(s, size, b, &lb);
    if (cb == kInvalid || Canonicalize(ca) != Canonicalize(cb)) return false;
    a += la;
    b += lb;
  }
  *pos = b;
  return true;
}

// Runs the program from `start`; on a match `end` is where it ends and `captures` hold the
// groups.
EcmaScriptMatcher::Result EcmaScriptMatcher::Program::Run(std::size_t start, std::size_t* end) {
  std::fill(captures.begin(), captures.end(), kUnsetOffset);
  // The work, counted in a local the compiler can keep in a register; `work` is brought up
  // to date whenever it is looked at and when the attempt ends. A step is a backtracking
  // point or an iteration of a loop (between two of them the program runs straight, once
  // through at most) or a character compared or run over.
  std::uint64_t steps = work + captures.size() + 1;
  std::uint64_t look_at = check_at;
  auto leave = [&](Result r) {
    work = steps;
    return r;
  };
  // Counts a step; true when the attempt is to end.
  auto step = [&] {
    if (++steps < look_at) return false;
    work = steps;
    if (Checkpoint()) return true;
    look_at = check_at;
    return false;
  };
  stack.clear();
  overflow = false;
  std::size_t pos = start;
  std::uint32_t pc = 0;
  const Instruction* const program = code.data();
  for (;;) {
    const Instruction& in = program[pc];
    bool ok = true;
    std::size_t len = 0;
    switch (in.op) {
      case Op::kChar:
        ok = MatchAtom(AtomKind::kChar, in.a, pos, &len);
        pos += len;
        ++pc;
        break;
      case Op::kSet:
        ok = MatchAtom(AtomKind::kSet, in.a, pos, &len);
        pos += len;
        ++pc;
        break;
      case Op::kAny:
        ok = MatchAtom(AtomKind::kAny, 0, pos, &len);
        pos += len;
        ++pc;
        break;
      case Op::kLiteral:
        ok = size - pos >= in.b && std::memcmp(s + pos, literals.data() + in.a, in.b) == 0;
        pos += in.b;
        ++pc;
        break;
      case Op::kFail:
        ok = false;
        break;
      case Op::kInputStart:
        ok = pos == 0;
        ++pc;
        break;
      case Op::kInputEnd:
        ok = pos == size;
        ++pc;
        break;
      case Op::kLineStart:
        ok = AfterLineTerminator(pos);
        ++pc;
        break;
      case Op::kLineEnd:
        ok = BeforeLineTerminator(pos);
        ++pc;
        break;
      case Op::kWordBoundary:
        ok = AtWordBoundary(pos);
        ++pc;
        break;
      case Op::kNotWordBoundary:
        ok = !AtWordBoundary(pos);
        ++pc;
        break;
      case Op::kSplit:
        Push({static_cast<std::int32_t>(in.b), 0, pos, 0});
        pc = in.a;
        break;
      case Op::kJump:
        pc = in.a;
        break;
      case Op::kGroupOpen:
        SetRegister(in.a, pos);
        ++pc;
        break;
      case Op::kGroupClose:
        SetCapture(2 * in.b, registers[in.a]);
        SetCapture(2 * in.b + 1, pos);
        ++pc;
        break;
      case Op::kBackReference: {
        std::size_t compared = 0;
        ok = BackReference(in.a, &pos, &compared);
        steps += compared;
        ++pc;
        break;
      }
      case Op::kRepeatOne: {
        std::size_t p = pos;
        std::uint32_t count = 0;
        while (count < in.b && MatchAtom(in.atom, in.a, p, &len)) {
          p += len;
          ++count;
        }
        if (count < in.b) {
          ok = false;
          break;
        }
        if (in.flag) {
          const std::size_t least = p;
          while (count < in.c && MatchAtom(in.atom, in.a, p, &len)) {
            p += len;
            ++count;
          }
          if (p > least) Push({kGreedyBack, pc, p, least});
        } else if (count < in.c) {
          Push({kLazyMore, pc, p, count});
        }
        steps += count;
        pos = p;
        ++pc;
        break;
      }
      case Op::kLoopInit:
        SetRegister(in.a, 0);
        ++pc;
        break;
      case Op::kLoopDecide: {
        const std::size_t count = registers[in.a];
        if (count < in.b) {
          ++pc;
        } else if (in.c != kUnbounded && count >= in.c) {
          pc = in.d;
        } else if (in.flag) {
          Push({static_cast<std::int32_t>(in.d), 0, pos, 0});
          ++pc;
        } else {
          Push({static_cast<std::int32_t>(pc + 1), 0, pos, 0});
          pc = in.d;
        }
        break;
      }
      case Op::kLoopIterStart:
        steps += in.c - in.b;
        SetRegister(in.a, pos);
        for (std::uint32_t slot = in.b; slot < in.c; ++slot) {
          if (captures[slot] != kUnsetOffset) SetCapture(slot, kUnsetOffset);
        }
        ++pc;
        break;
      case Op::kLoopIterEnd: {
        const std::size_t count = registers[in.a];
        if (count >= in.c && pos == registers[in.b]) {  // an empty iteration past the minimum
          ok = false;
          break;
        }
        if (step()) return stopped ? Result::kStopped : Result::kLimit;
        SetRegister(in.a, count + 1);
        pc = in.d;
        break;
      }
      case Op::kLookStart:
        // The barrier is always kept, even on an empty stack, so that the end finds it.
        if (stack.size() >= max_frames) {
          overflow = true;
        } else {
          stack.push_back({kLookBarrier, in.a, pos, in.flag ? 1u : 0u});
        }
        ++pc;
        break;
      case Op::kLookEnd: {
        std::size_t barrier = stack.size();
        while (barrier > 0 && stack[barrier - 1].tag != kLookBarrier) --barrier;
        --barrier;
        steps += stack.size() - barrier;
        if (!in.flag) {
          // The body matched: its choice points go, its changes stay (their undo entries
          // are kept for backtracking past the look-ahead).
          pos = stack[barrier].value;
          std::size_t top = barrier;
          for (std::size_t i = barrier + 1; i < stack.size(); ++i) {
            if (stack[i].tag == kUndoCapture || stack[i].tag == kUndoRegister) {
              stack[top++] = stack[i];
            }
          }
          stack.resize(top);
          ++pc;
        } else {
          // The body matched, so the negative look-ahead fails: undo its changes.
          while (stack.size() > barrier + 1) {
            const Frame& f = stack.back();
            if (f.tag == kUndoCapture) captures[f.slot] = f.value;
            if (f.tag == kUndoRegister) registers[f.slot] = f.value;
            stack.pop_back();
          }
          stack.pop_back();
          ok = false;
        }
        break;
      }
      case Op::kDispatch: {
        const Dispatch& d = dispatches[in.a];
        const std::vector<std::uint32_t>* candidates = Candidates(d, pos);
        if (candidates == nullptr) {
          ok = false;
          break;
        }
        if (candidates->size() > 1) Push({kDispatchNext, pc, pos, 1});
        pc = d.starts[candidates->front()];
        break;
      }
      case Op::kMatch:
        *end = pos;
        return leave(Result::kMatch);
    }
    if (overflow) return leave(Result::kLimit);
    if (ok) continue;
    // Backtrack to the latest choice point, undoing what was done since.
    for (;;) {
      if (stack.empty()) return leave(Result::kNoMatch);
      Frame& f = stack.back();
      if (f.tag >= 0) {
        pc = static_cast<std::uint32_t>(f.tag);
        pos = f.value;
        stack.pop_back();
        break;
      }
      if (f.tag == kUndoCapture) {
        captures[f.slot] = f.value;
        stack.pop_back();
        continue;
      }
      if (f.tag == kUndoRegister) {
        registers[f.slot] = f.value;
        stack.pop_back();
        continue;
      }
      if (f.tag == kLookBarrier) {
        const bool negative = f.extra != 0;
        const std::uint32_t next = f.slot;
        const std::size_t at = f.value;
        stack.pop_back();
        if (!negative) continue;
        pc = next;  // the body failed: the negative look-ahead succeeds
        pos = at;
        break;
      }
      if (f.tag == kDispatchNext) {
        // The next alternative that can begin here.
        const Dispatch& d = dispatches[program[f.slot].a];
        const std::vector<std::uint32_t>& candidates = *Candidates(d, f.value);
        pos = f.value;
        pc = d.starts[candidates[f.extra]];
        if (f.extra + 1 >= candidates.size()) {
          stack.pop_back();
        } else {
          ++f.extra;
        }
        break;
      }
      const Instruction& repeat = program[f.slot];
      if (f.tag == kGreedyBack) {
        // Give back one character.
        std::size_t p = f.value - 1;
        while (p > f.extra && IsContinuation(s[p])) --p;
        pc = f.slot + 1;
        pos = p;
        if (p <= f.extra) {
          stack.pop_back();
        } else {
          f.value = p;
        }
        break;
      }
      // kLazyMore: take one character more.
      std::size_t more = 0;
      if (!MatchAtom(repeat.atom, repeat.a, f.value, &more)) {
        stack.pop_back();
        continue;
      }
      pos = f.value + more;
      pc = f.slot + 1;
      if (f.extra + 1 >= repeat.c) {
        stack.pop_back();
      } else {
        f.value = pos;
        ++f.extra;
      }
      break;
    }
    if (step()) return stopped ? Result::kStopped : Result::kLimit;
  }
}

EcmaScriptMatcher::EcmaScriptMatcher(const PatternTree& tree, bool ignore_case, bool multiline,
                                     std::uint64_t max_work, std::size_t max_stack_bytes)
    : program_(std::make_unique<Program>()) {
  Program& p = *program_;
  p.ignore_case = ignore_case;
  p.multiline = multiline;
  p.max_work = max_work;
  p.max_frames = std::max<std::size_t>(max_stack_bytes / sizeof(Frame), 64);
  p.group_count = tree.group_count;
  p.Compile(tree, tree.root);
  p.Emit({Op::kMatch});
  p.captures.assign(2 * (p.group_count + 1), kUnsetOffset);
  p.registers.assign(p.register_count, 0);

  const Program::First first = p.FirstOf(tree, tree.root);
  p.any_start = first.nullable || first.any;
  if (!p.any_start) {
    p.first = first.set;
    // A lead byte is marked when a character it starts can be in the set.
    for (unsigned b = 0; b < 256; ++b) {
      char32_t low = 0;
      char32_t high = 0;
      if (b < 0x80) {
        low = high = b;
      } else if (b >= 0xC2 && b <= 0xDF) {
        low = (b & 0x1F) << 6;
        high = low + 0x3F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        low = (b & 0x0F) << 12;
        high = low + 0xFFF;
      } else if (b >= 0xF0 && b <= 0xF4) {
        low = (b & 0x07) << 18;
        high = low + 0x3FFFF;
      } else {
        continue;
      }
      p.first_lead[b] = p.first.Intersects(CharSet::Of(low, high));
    }
  }
}

EcmaScriptMatcher::~EcmaScriptMatcher() = default;

std::size_t EcmaScriptMatcher::GroupCount() const { return program_->group_count; }

EcmaScriptMatcher::Result EcmaScriptMatcher::Find(std::string_view subject, std::size_t from,
                                                  std::size_t last_start, std::size_t* ovector,
                                                  std::uint64_t* budget, const StopFlag* stop) {
  Program& p = *program_;
  p.s = reinterpret_cast<const unsigned char*>(subject.data() != nullptr ? subject.data() : "");
  p.size = subject.size();
  p.work = 0;
  p.stop = stop;
  p.stopped = false;
  p.next_stop_check = stop != nullptr ? kStopCheckEvery : kNoLimit;
  const std::uint64_t search_limit = budget != nullptr ? *budget : kNoLimit;
  // What the search did is taken from the budget whichever way it ends.
  auto finish = [&](Result r) {
    if (budget != nullptr) *budget -= std::min(p.work, *budget);
    return r;
  };
  const std::size_t size = p.size;
  last_start = std::min(last_start, size);
  std::size_t start = from;
  while (start <= last_start) {
    if (!p.any_start) {
      // Skip to a character that can begin a match.
      for (;;) {
        while (start < size && !p.first_lead[p.s[start]]) ++start;
        if (start >= size || start > last_start) return finish(Result::kNoMatch);
        std::size_t len = 0;
        const char32_t c = Decode(p.s, size, start, &len);
        if (c != kInvalid && p.first.Contains(c)) break;
        ++start;
      }
    }
    if (p.work >= search_limit) return finish(Result::kLimit);
    p.attempt_limit = p.work + std::min(p.max_work, search_limit - p.work);
    p.check_at = std::min(p.attempt_limit, p.next_stop_check);
    std::size_t end = 0;
    const Result r = p.Run(start, &end);
    if (r == Result::kMatch) {
      ovector[0] = start;
      ovector[1] = end;
      for (std::size_t i = 2; i < p.captures.size(); ++i) ovector[i] = p.captures[i];
      return finish(r);
    }
    if (r != Result::kNoMatch) return finish(r);
    if (start >= size) break;
    ++start;
    while (start < size && IsContinuation(p.s[start])) ++start;
  }
  return finish(Result::kNoMatch);
}

}  // namespace brenvo
