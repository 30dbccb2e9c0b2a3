#include "regex/regex_object.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/stop_flag.h"
#include "core/utf8.h"
#include "regex/ecmascript_matcher.h"
#include "regex/ecmascript_pattern.h"
#include "regex/escape.h"
#include "regex/pattern_errors.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRENVO_REGEX_SSE2 1
#endif

namespace brenvo {
namespace {

static_assert(kUnsetOffset == PCRE2_UNSET);

// One attempt at one start position may pass this many backtracking points (PCRE2) or steps
// of work (the own matcher). With JIT a runaway pattern such as (a+)+b reaches it in about
// 30 ms; honest patterns stay far below it even on lines of several megabytes.
constexpr std::uint32_t kMatchLimit = 10'000'000;
// A whole search is bounded as well, over all its start positions: the bound of one attempt
// and this much for every byte of the subject. Each start position of a runaway pattern can
// stay below the bound of one attempt; together they could run for hours. The own matcher
// counts backtracking points, iterations of loops and characters compared or run over;
// honest patterns do a few a byte. On PCRE2 a callout before each back-reference counts the
// characters it compares.
constexpr std::uint64_t kSearchWorkPerByte = 64;
// What else PCRE2 does (a repeated character running to the end of a long line from every
// start, say) is bounded by time instead: a search may take this much processor time and
// this much more for every megabyte of the subject, far more than an honest one takes.
constexpr std::int64_t kSearchTimeBaseNs = 1'000'000'000;
constexpr std::int64_t kSearchTimePerMiBNs = 64'000'000;
// From this subject size on the time is the thread's processor time (see SearchWatch).
constexpr std::size_t kThreadTimeFrom = 64 * 1024;
// Memory bounds of a single match: the interpreter's backtracking frames (KiB) and the JIT
// stack. (?:.|\n)* over a 1 MB line needs between 24 and 32 MB of JIT stack.
constexpr std::uint32_t kHeapLimitKib = 256 * 1024;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 64 * 1024 * 1024;
// Subjects from this size on are checked for valid UTF-8 so that the faster JIT code for
// valid text can run them; below it the check and a second compilation would not pay.
constexpr std::size_t kValidUtf8CodeFrom = 4096;
// With a stop flag, a search that finds nothing is run in windows of this many start
// positions (bytes) so the flag is tested regularly on big texts.
constexpr std::size_t kScanWindow = 1 << 20;
// A pattern whose attempts may take more than a few steps runs in windows that start at this
// size, double after every call that ends within a tick of the coarse clock and shrink to a
// sixteenth after one that does not, so that the stop flag and the time are tested every few
// milliseconds even when every start position costs a scan to the end of the text.
constexpr std::size_t kWatchWindowStart = 16;

constexpr unsigned kIgnoreCaseBit = 1;
constexpr unsigned kMultilineBit = 2;
constexpr unsigned kGlobalBit = 4;

inline bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Offset of the character after the one starting at `pos`.
inline std::size_t NextCharacter(std::string_view s, std::size_t pos) {
  ++pos;
  while (pos < s.size() && IsContinuation(s[pos])) ++pos;
  return pos;
}

bool IsLimitError(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
         rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT ||
         rc == PCRE2_ERROR_NOMEMORY;
}

// Counts UTF-16 code units while moving forward through the subject, so the offsets of all
// matches together cost one pass. Every byte but a continuation byte starts a unit, and a
// four-byte lead starts two. Long stretches (sparse matches) are counted sixteen bytes at a
// time, the rest eight at a time, the last few of a stretch too (the bytes past its end
// masked off) unless the subject ends within eight bytes.
class Utf16Cursor {
 public:
  explicit Utf16Cursor(std::string_view s) : s_(s) {}
  std::size_t AdvanceTo(std::size_t byte) {
#ifdef BRENVO_REGEX_SSE2
    if (byte - byte_ >= 64) AdvanceByBlocks(byte);
#endif
    for (; byte_ + 8 <= byte; byte_ += 8) units_ += WordUnits(byte_, ~std::uint64_t{0});
    if (byte_ < byte && byte_ + 8 <= s_.size()) {
      // The first n bytes of the word in memory order.
      const unsigned bits = 8 * static_cast<unsigned>(byte - byte_);
      const std::uint64_t mask = std::endian::native == std::endian::little
                                     ? (std::uint64_t{1} << bits) - 1
                                     : ~std::uint64_t{0} << (64 - bits);
      units_ += WordUnits(byte_, mask);
      byte_ = byte;
    }
    for (; byte_ < byte; ++byte_) {
      const auto b = static_cast<unsigned char>(s_[byte_]);
      units_ += ((b & 0xC0) != 0x80) + (b >= 0xF0);
    }
    return units_;
  }

 private:
  // Units started by the bytes of the word at `at` that `mask` keeps.
  std::size_t WordUnits(std::size_t at, std::uint64_t mask) const {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    std::uint64_t w;
    std::memcpy(&w, s_.data() + at, 8);
    const std::uint64_t starts = (~w | (w << 1)) & kHigh & mask;                   // not 10xxxxxx
    const std::uint64_t four = w & (w << 1) & (w << 2) & (w << 3) & kHigh & mask;  // 1111xxxx
    return (((starts >> 7) + (four >> 7)) * kOnes) >> 56;
  }

#ifdef BRENVO_REGEX_SSE2
  // Whole blocks of sixteen bytes before `byte`: each lane counts its continuation bytes and
  // four-byte leads, and the lanes are summed before one of them can overflow.
  void AdvanceByBlocks(std::size_t byte) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i below_c0 = _mm_set1_epi8(static_cast<char>(0xC0));  // signed: 80..BF less
    const __m128i above_ef = _mm_set1_epi8(static_cast<char>(0xEF));  // signed: F0..FF more
    auto sum = [&zero](__m128i counts) {
      const __m128i pair = _mm_sad_epu8(counts, zero);
      return static_cast<std::size_t>(_mm_cvtsi128_si64(pair)) +
             static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(pair, pair)));
    };
    while (byte_ + 16 <= byte) {
      __m128i continuations = zero;
      __m128i fours = zero;
      std::size_t blocks = 0;
      for (; blocks < 255 && byte_ + 16 <= byte; ++blocks, byte_ += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_.data() + byte_));
        continuations = _mm_sub_epi8(continuations, _mm_cmplt_epi8(x, below_c0));
        fours = _mm_sub_epi8(fours,
                             _mm_and_si128(_mm_cmpgt_epi8(x, above_ef), _mm_cmplt_epi8(x, zero)));
      }
      units_ += 16 * blocks - sum(continuations) + sum(fours);
    }
  }
#endif

  std::string_view s_;
  std::size_t byte_ = 0;
  std::size_t units_ = 0;
};

// One piece of a parsed replacement text.
struct ReplacementPiece {
  enum Kind { kLiteral, kGroup, kWhole, kBefore, kAfter };
  Kind kind;
  std::size_t offset = 0;  // kLiteral: range in the replacement text; kGroup: group number
  std::size_t length = 0;
};

// ECMAScript replacement syntax: $$ $& $` $' and $n / $nn for groups that exist (two digits
// when they name a group, else one); any other "$" is literal.
std::vector<ReplacementPiece> ParseReplacement(std::string_view r, std::size_t group_count) {
  std::vector<ReplacementPiece> pieces;
  std::size_t literal_start = 0;
  auto flush_literal = [&](std::size_t end) {
    if (end > literal_start) {
      pieces.push_back({ReplacementPiece::kLiteral, literal_start, end - literal_start});
    }
  };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < r.size()) {
    if (r[i] != '$' || i + 1 >= r.size()) {
      ++i;
      continue;
    }
    const char next = r[i + 1];
    ReplacementPiece piece{ReplacementPiece::kLiteral};
    std::size_t consumed = 0;
    switch (next) {
      case '$':
        piece = {ReplacementPiece::kLiteral, i + 1, 1};
        consumed = 2;
        break;
      case '&':
        piece.kind = ReplacementPiece::kWhole;
        consumed = 2;
        break;
      case '`':
        piece.kind = ReplacementPiece::kBefore;
        consumed = 2;
        break;
      case '\'':
        piece.kind = ReplacementPiece::kAfter;
        consumed = 2;
        break;
      default:
        if (is_digit(next)) {
          const std::size_t one = static_cast<std::size_t>(next - '0');
          if (i + 2 < r.size() && is_digit(r[i + 2])) {
            const std::size_t two = one * 10 + static_cast<std::size_t>(r[i + 2] - '0');
            if (two >= 1 && two <= group_count) {
              piece = {ReplacementPiece::kGroup, two, 0};
              consumed = 3;
            }
          }
          if (consumed == 0 && one >= 1 && one <= group_count) {
            piece = {ReplacementPiece::kGroup, one, 0};
            consumed = 2;
          }
        }
        break;
    }
    if (consumed == 0) {
      ++i;
      continue;
    }
    flush_literal(i);
    pieces.push_back(piece);
    i += consumed;
    literal_start = i;
  }
  flush_literal(r.size());
  return pieces;
}

struct CodeDeleter {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

std::int64_t ClockNs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// A clock read in a few nanoseconds, to a few milliseconds.
std::int64_t CoarseNowNs() {
#ifdef CLOCK_MONOTONIC_COARSE
  return ClockNs(CLOCK_MONOTONIC_COARSE);
#else
  return ClockNs(CLOCK_MONOTONIC);
#endif
}

// The processor time of the calling thread: what a search costs, whatever else the machine
// runs. Slower to read, so it is read only when the wall clock says it could be spent.
std::int64_t ThreadTimeNs() { return ClockNs(CLOCK_THREAD_CPUTIME_ID); }

// The bound and the stop of one search on PCRE2, kept by the callouts of its source and by
// the match loop between its calls.
struct SearchWatch {
  const StopFlag* stop = nullptr;
  std::uint64_t work = 0;
  std::uint64_t budget = 0;
  std::int64_t allowed_ns = 0;        // of the thread's processor time
  std::int64_t thread_start_ns = -1;  // its processor time at the start; -1: not read
  std::int64_t next_look_ns = 0;      // wall clock time at which the time may be spent
  bool limit = false;                 // the search reached its bound
  bool stopped = false;               // the stop flag ended it

  void Start(const StopFlag* flag, std::size_t subject_size) {
    stop = flag;
    work = 0;
    budget = kMatchLimit + kSearchWorkPerByte * subject_size;
    allowed_ns =
        kSearchTimeBaseNs + static_cast<std::int64_t>(subject_size >> 20) * kSearchTimePerMiBNs;
    next_look_ns = CoarseNowNs() + allowed_ns;
    // An honest search of a short subject ends in far less than the time allowed, busy
    // machine or not: the wall clock does, and the slower clock is not read.
    thread_start_ns = subject_size >= kThreadTimeFrom ? ThreadTimeNs() : -1;
    limit = stopped = false;
  }

  // Whether the search has used up its time, `now` being the coarse clock's time. A
  // thread's processor time passes no faster than the wall clock, so it is read only once
  // the allowed time has passed on the wall.
  bool OutOfTime(std::int64_t now) {
    if (now < next_look_ns) return false;
    if (thread_start_ns < 0) return true;
    const std::int64_t used = ThreadTimeNs() - thread_start_ns;
    if (used >= allowed_ns) return true;
    next_look_ns = now + (allowed_ns - used);
    return false;
  }
};

// Callout g (or the string "g") comes before a back-reference to group g: it counts the
// characters the reference compares. A negative answer ends the search.
int WatchCallout(pcre2_callout_block* block, void* data) {
  SearchWatch& watch = *static_cast<SearchWatch*>(data);
  std::uint64_t group = block->callout_number;
  if (block->callout_string != nullptr) {
    group = 0;
    for (PCRE2_SIZE i = 0; i < block->callout_string_length; ++i) {
      group = group * 10 + static_cast<std::uint64_t>(block->callout_string[i] - '0');
    }
  }
  std::uint64_t work = 1;
  if (group > 0 && group < block->capture_top) {
    // The characters the back-reference will compare: up to the first that differs. (Only
    // case-sensitive back-references run on PCRE2.)
    const PCRE2_SIZE start = block->offset_vector[2 * group];
    const PCRE2_SIZE end = block->offset_vector[2 * group + 1];
    if (start != PCRE2_UNSET && end > start) {
      const PCRE2_SIZE at = block->current_position;
      const PCRE2_SIZE n = std::min(end - start, block->subject_length - at);
      const PCRE2_UCHAR* const s = block->subject;
      PCRE2_SIZE same = 0;
      while (same < n && s[start + same] == s[at + same]) ++same;
      work += same;
    }
  }
  watch.work += work;
  if (watch.work > watch.budget || watch.OutOfTime(CoarseNowNs())) {
    watch.limit = true;
    return PCRE2_ERROR_CALLOUT;
  }
  if (watch.stop != nullptr && watch.stop->IsSet()) {
    watch.stopped = true;
    return PCRE2_ERROR_CALLOUT;
  }
  return 0;
}

}  // namespace

struct RegexObject::Impl {
  std::string pattern;  // the pattern applied last; empty until a non-empty one comes
  unsigned bits = kIgnoreCaseBit | kMultilineBit | kGlobalBit;
  bool partial_allowed = false;

  // A new object compiles its empty pattern only when first used: most are given a pattern
  // at once.
  bool compiled = false;
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match_data;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> match_context;
  std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jit_stack;
  bool jit = false;  // the pattern runs as JIT code
  // Patterns that PCRE2 would read otherwise than ECMAScript, or cannot take, run on the
  // own matcher instead (code is then null).
  std::unique_ptr<EcmaScriptMatcher> own;
  std::vector<std::size_t> own_ovector;
  // The JIT code of the same pattern for subjects known to be valid UTF-8: without PCRE2's
  // guards against invalid sequences it steps through multibyte text about a quarter
  // faster. Made when first wanted; null when that failed.
  std::unique_ptr<pcre2_code, CodeDeleter> valid_utf8_code;
  bool valid_utf8_code_made = false;
  // The pattern starts with a known character, which PCRE2 finds by a quick scan; the
  // guards cost such patterns little, so valid text is not worth checking for them.
  bool starts_with_known_unit = false;
  // An attempt may take more than a few steps: the search is watched between calls.
  bool watch_attempts = false;
  std::string compiled_source;  // what PCRE2 compiled, and with which options
  std::uint32_t compiled_options = 0;
  std::size_t group_count = 0;
  std::vector<std::string_view> group_views;  // ForEachMatch's groups of the current match
  std::string error_message;
  std::size_t error_offset = 0;

  std::string subject;  // copy of the last Execute's subject, for the match texts
  std::vector<RegexMatch> matches;
  std::vector<RegexMatch> replace_matches;  // Replace's own list: Execute's stays untouched
  bool limit_reached = false;
  const StopFlag* stop_flag = nullptr;
  SearchWatch watch;
  std::size_t offset_limit = PCRE2_UNSET;  // the match context's, set only when it changes

  Impl() {
    match_context.reset(pcre2_match_context_create(nullptr));
    pcre2_set_match_limit(match_context.get(), kMatchLimit);
    pcre2_set_heap_limit(match_context.get(), kHeapLimitKib);
    pcre2_set_callout(match_context.get(), WatchCallout, &watch);
  }

  void Compile();
  void UseOwnMatcher(const PatternTree& tree);
  pcre2_code* ValidUtf8Code();
  template <typename OnMatch>
  std::size_t ScanMatches(std::string_view s, OnMatch&& on_match);
  template <typename OnMatch>
  std::size_t ScanOwnMatches(std::string_view s, OnMatch&& on_match);
  void RunMatches(std::string_view s, std::vector<RegexMatch>& out, bool with_utf16);
};

void RegexObject::Impl::Compile() {
  compiled = true;
  code.reset();
  match_data.reset();
  jit = false;
  own.reset();
  valid_utf8_code.reset();
  valid_utf8_code_made = false;
  starts_with_known_unit = false;
  watch_attempts = true;
  compiled_source.clear();
  group_count = 0;
  error_message.clear();
  error_offset = 0;

  std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALLOW_EMPTY_CLASS |
                          PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_UCP |
                          PCRE2_NEVER_BACKSLASH_C | PCRE2_USE_OFFSET_LIMIT;
  if (bits & kIgnoreCaseBit) options |= PCRE2_CASELESS;

  const bool ignore_case = (bits & kIgnoreCaseBit) != 0;
  const bool multiline = (bits & kMultilineBit) != 0;
  // A pattern that is not UTF-8 goes to PCRE2 as it is, which names the bad sequence.
  const bool valid = IsValidUtf8(pattern);
  ParsedPattern parsed;
  if (valid) {
    parsed = ParseEcmaScriptPattern(pattern);
    if (parsed.error) {
      error_message = parsed.error->message;
      error_offset = CodePointCount(std::string_view(pattern).substr(0, parsed.error->offset));
      return;
    }
    if (NeedsOwnMatcher(parsed.tree, ignore_case)) {
      UseOwnMatcher(parsed.tree);
      return;
    }
  }
  const std::string source =
      valid ? Pcre2Source(parsed.tree, ignore_case, multiline, true) : pattern;

  int error_code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* new_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                       options, &error_code, &offset, nullptr);
  if (new_code == nullptr) {
    if (valid) {  // a valid pattern beyond PCRE2's limits
      UseOwnMatcher(parsed.tree);
      return;
    }
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(error_code, buffer, sizeof buffer) < 0) buffer[0] = 0;
    error_message = PatternErrorText(error_code, reinterpret_cast<const char*>(buffer));
    error_offset =
        CodePointCount(std::string_view(pattern).substr(0, std::min(offset, pattern.size())));
    return;
  }
  code.reset(new_code);
  watch_attempts = !valid || !AttemptsAreFewSteps(parsed.tree);
  compiled_source = source;
  compiled_options = options;
  std::uint32_t captures = 0;
  pcre2_pattern_info(new_code, PCRE2_INFO_CAPTURECOUNT, &captures);
  group_count = captures;
  std::uint32_t first_code_type = 0;
  pcre2_pattern_info(new_code, PCRE2_INFO_FIRSTCODETYPE, &first_code_type);
  starts_with_known_unit = first_code_type == 1;
  match_data.reset(pcre2_match_data_create_from_pattern(new_code, nullptr));
  // Without JIT (an unsupported machine) PCRE2 runs the interpreter under the same limits.
  if (pcre2_jit_compile(new_code, PCRE2_JIT_COMPLETE) == 0) {
    jit = true;
    if (!jit_stack) {
      jit_stack.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
      if (jit_stack) pcre2_jit_stack_assign(match_context.get(), nullptr, jit_stack.get());
    }
  }
}

void RegexObject::Impl::UseOwnMatcher(const PatternTree& tree) {
  own = std::make_unique<EcmaScriptMatcher>(tree, (bits & kIgnoreCaseBit) != 0,
                                            (bits & kMultilineBit) != 0, kMatchLimit,
                                            std::size_t{kHeapLimitKib} * 1024);
  group_count = own->GroupCount();
  own_ovector.assign(2 * (group_count + 1), kUnsetOffset);
}

pcre2_code* RegexObject::Impl::ValidUtf8Code() {
  if (!valid_utf8_code_made) {
    valid_utf8_code_made = true;
    pcre2_code* made = nullptr;
    if (jit) {
      int error_code = 0;
      PCRE2_SIZE offset = 0;
      made = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(compiled_source.data()),
                           compiled_source.size(), compiled_options & ~PCRE2_MATCH_INVALID_UTF,
                           &error_code, &offset, nullptr);
    }
    // Only JIT code gains; the interpreter would check the whole subject at every call.
    if (made != nullptr && pcre2_jit_compile(made, PCRE2_JIT_COMPLETE) != 0) {
      pcre2_code_free(made);
      made = nullptr;
    }
    valid_utf8_code.reset(made);
  }
  return valid_utf8_code.get();
}

// The one match loop. Calls on_match(start, end, ovector) for each match and returns the
// number of matches.
template <typename OnMatch>
std::size_t RegexObject::Impl::ScanMatches(std::string_view s, OnMatch&& on_match) {
  limit_reached = false;
  if (!compiled) Compile();
  if (own) return ScanOwnMatches(s, on_match);
  if (!code) return 0;
  watch.Start(stop_flag, s.size());
  std::size_t count = 0;
  const bool global = (bits & kGlobalBit) != 0;
  // Valid text may run the faster code; it is called only on valid text, where it finds
  // exactly what the other finds.
  pcre2_code* run_code = code.get();
  if (jit && !starts_with_known_unit && s.size() >= kValidUtf8CodeFrom && IsValidUtf8(s)) {
    if (pcre2_code* faster = ValidUtf8Code()) run_code = faster;
  }
  // Text full of short matches calls PCRE2 once per match, and the call is most of what a
  // match costs beyond PCRE2's own work: what the loop needs is held in locals (on_match may
  // be opaque to the compiler, which would otherwise load it all again after every match),
  // and the JIT entry point leaves out checks of arguments that never change here.
  pcre2_match_data* const md = match_data.get();
  pcre2_match_context* const context = match_context.get();
  const bool use_jit = jit;
  const StopFlag* const stop = stop_flag;
  const PCRE2_SIZE* const ovector = pcre2_get_ovector_pointer(md);
  // An empty view may have no data at all; PCRE2 is given a real (empty) subject.
  const auto* data = reinterpret_cast<PCRE2_SPTR>(s.data() != nullptr ? s.data() : "");
  const std::size_t size = s.size();
  const bool watched = watch_attempts;
  std::size_t window = watched ? kWatchWindowStart : kScanWindow;
  std::int64_t tick = watched ? CoarseNowNs() : 0;
  bool out_of_time = false;
  std::size_t offset = 0;
  while (offset <= size) {
    std::size_t window_end = PCRE2_UNSET;
    if (stop != nullptr || watched) {
      if (stop != nullptr && stop->IsSet()) break;
      if (size - offset > window) window_end = offset + window;
    }
    // (An earlier run may have left a window behind.)
    if (window_end != offset_limit) {
      offset_limit = window_end;
      pcre2_set_offset_limit(context, window_end);
    }
    const int rc = use_jit ? pcre2_jit_match(run_code, data, size, offset, 0, md, context)
                           : pcre2_match(run_code, data, size, offset, 0, md, context);
    if (watched) {
      const std::int64_t now = CoarseNowNs();
      if (now != tick) {
        window = std::max<std::size_t>(window / 16, 1);
        tick = now;
      } else if (window < kScanWindow) {
        window *= 2;
      }
      // What this call found stands; the search ends before the next one.
      out_of_time = watch.OutOfTime(now);
    }
    if (rc == PCRE2_ERROR_NOMATCH) {
      if (window_end == PCRE2_UNSET) break;
      if (out_of_time) {
        limit_reached = true;
        break;
      }
      offset = NextCharacter(s, window_end);
      continue;
    }
    if (rc < 0) {
      limit_reached = rc == PCRE2_ERROR_CALLOUT ? watch.limit : IsLimitError(rc);
      break;
    }
    const std::size_t start = ovector[0];
    const std::size_t end = std::max<std::size_t>(ovector[1], start);
    on_match(start, end, ovector);
    ++count;
    if (!global) break;
    if (out_of_time) {
      limit_reached = true;
      break;
    }
    // As ECMAScript's lastIndex: after an empty match the next search starts one
    // character later.
    if (end > start) {
      offset = end;
    } else if (end >= size) {
      break;
    } else {
      offset = NextCharacter(s, end);
    }
  }
  return count;
}

// ScanMatches on the own matcher.
template <typename OnMatch>
std::size_t RegexObject::Impl::ScanOwnMatches(std::string_view s, OnMatch&& on_match) {
  std::size_t count = 0;
  const bool global = (bits & kGlobalBit) != 0;
  std::size_t* const ovector = own_ovector.data();
  std::uint64_t budget = kMatchLimit + kSearchWorkPerByte * s.size();
  std::size_t offset = 0;
  while (offset <= s.size()) {
    std::size_t window_end = s.size();
    if (stop_flag != nullptr) {
      if (stop_flag->IsSet()) break;
      if (s.size() - offset > kScanWindow) window_end = offset + kScanWindow;
    }
    const EcmaScriptMatcher::Result r =
        own->Find(s, offset, window_end, ovector, &budget, stop_flag);
    if (r == EcmaScriptMatcher::Result::kStopped) break;
    if (r == EcmaScriptMatcher::Result::kNoMatch) {
      if (window_end >= s.size()) break;
      offset = NextCharacter(s, window_end);
      continue;
    }
    if (r == EcmaScriptMatcher::Result::kLimit) {
      limit_reached = true;
      break;
    }
    const std::size_t start = ovector[0];
    const std::size_t end = ovector[1];
    on_match(start, end, ovector);
    ++count;
    if (!global) break;
    if (end > start) {
      offset = end;
    } else if (end >= s.size()) {
      break;
    } else {
      offset = NextCharacter(s, end);
    }
  }
  return count;
}

void RegexObject::Impl::RunMatches(std::string_view s, std::vector<RegexMatch>& out,
                                   bool with_utf16) {
  Utf16Cursor cursor(s);
  std::size_t count = 0;
  ScanMatches(s, [&](std::size_t start, std::size_t end, const PCRE2_SIZE* ovector) {
    if (count == out.size()) out.emplace_back();
    RegexMatch& m = out[count++];
    m.byte_offset = start;
    m.byte_length = end - start;
    if (with_utf16) {
      m.first_index = cursor.AdvanceTo(start);
      m.length = cursor.AdvanceTo(end) - m.first_index;
    } else {
      m.first_index = m.length = 0;
    }
    m.groups.resize(group_count);
    for (std::size_t g = 1; g <= group_count; ++g) {
      RegexMatch::Group& group = m.groups[g - 1];
      const PCRE2_SIZE g_start = ovector[2 * g];
      if (g_start == PCRE2_UNSET) {
        group = {};
      } else {
        group = {g_start, ovector[2 * g + 1] - g_start, true};
      }
    }
  });
  out.resize(count);
}

RegexObject::RegexObject() : impl_(std::make_unique<Impl>()) {}
RegexObject::~RegexObject() = default;

bool RegexObject::Create(std::string_view pattern, bool ignore_case, bool multiline, bool global) {
  const unsigned bits = (ignore_case ? kIgnoreCaseBit : 0u) | (multiline ? kMultilineBit : 0u) |
                        (global ? kGlobalBit : 0u);
  if (pattern == impl_->pattern && bits == impl_->bits) return true;
  constexpr unsigned kCompileBits = kIgnoreCaseBit | kMultilineBit;
  bool recompile = (bits & kCompileBits) != (impl_->bits & kCompileBits);
  if (!pattern.empty() && pattern != impl_->pattern) {
    impl_->pattern = pattern;
    recompile = true;
  }
  impl_->bits = bits;
  if (recompile || !impl_->compiled) impl_->Compile();
  return true;
}

int RegexObject::Execute(std::string_view subject) {
  impl_->subject.assign(subject.data(), subject.size());
  impl_->RunMatches(impl_->subject, impl_->matches, true);
  return static_cast<int>(impl_->matches.size());
}

int RegexObject::ForEachMatch(std::string_view subject,
                              const std::function<void(const MatchView&)>& on_match) {
  if (!impl_->compiled) impl_->Compile();
  std::vector<std::string_view>& views = impl_->group_views;
  const std::size_t group_count = impl_->group_count;
  views.resize(group_count);
  MatchView view;
  view.groups = views;
  const std::size_t count = impl_->ScanMatches(subject, [&](std::size_t start, std::size_t end,
                                                            const PCRE2_SIZE* ovector) {
    for (std::size_t g = 1; g <= group_count; ++g) {
      const PCRE2_SIZE g_start = ovector[2 * g];
      views[g - 1] = g_start == PCRE2_UNSET ? std::string_view()
                                            : subject.substr(g_start, ovector[2 * g + 1] - g_start);
    }
    view.text = subject.substr(start, end - start);
    view.byte_offset = start;
    on_match(view);
  });
  return static_cast<int>(count);
}

int RegexObject::GroupCount() {
  if (!impl_->compiled) impl_->Compile();
  return static_cast<int>(impl_->group_count);
}

int RegexObject::MatchCount() const { return static_cast<int>(impl_->matches.size()); }

std::string RegexObject::MatchText(int i) const {
  if (i < 1 || i > MatchCount()) return {};
  const RegexMatch& m = impl_->matches[static_cast<std::size_t>(i - 1)];
  return impl_->subject.substr(m.byte_offset, m.byte_length);
}

std::string RegexObject::SubmatchText(int i, int j) const {
  if (i < 1 || i > MatchCount()) return {};
  const RegexMatch& m = impl_->matches[static_cast<std::size_t>(i - 1)];
  if (j < 1 || static_cast<std::size_t>(j) > m.groups.size()) return {};
  const RegexMatch::Group& g = m.groups[static_cast<std::size_t>(j - 1)];
  if (!g.matched) return {};
  return impl_->subject.substr(g.byte_offset, g.byte_length);
}

int RegexObject::SubmatchCount() const {
  if (impl_->matches.empty()) return 0;
  return static_cast<int>(impl_->matches.front().groups.size());
}

const std::vector<RegexMatch>& RegexObject::Matches() const { return impl_->matches; }

std::string RegexObject::Replace(std::string_view subject, std::string_view replacement) {
  impl_->RunMatches(subject, impl_->replace_matches, false);
  const std::vector<RegexMatch>& matches = impl_->replace_matches;
  if (matches.empty()) return std::string(subject);

  const std::vector<ReplacementPiece> pieces = ParseReplacement(replacement, impl_->group_count);
  std::string result;
  result.reserve(subject.size() + subject.size() / 8);
  std::size_t copied = 0;
  for (const RegexMatch& m : matches) {
    result.append(subject.substr(copied, m.byte_offset - copied));
    const std::size_t end = m.byte_offset + m.byte_length;
    for (const ReplacementPiece& piece : pieces) {
      switch (piece.kind) {
        case ReplacementPiece::kLiteral:
          result.append(replacement.substr(piece.offset, piece.length));
          break;
        case ReplacementPiece::kGroup: {
          const RegexMatch::Group& g = m.groups[piece.offset - 1];
          if (g.matched) result.append(subject.substr(g.byte_offset, g.byte_length));
          break;
        }
        case ReplacementPiece::kWhole:
          result.append(subject.substr(m.byte_offset, m.byte_length));
          break;
        case ReplacementPiece::kBefore:
          result.append(subject.substr(0, m.byte_offset));
          break;
        case ReplacementPiece::kAfter:
          result.append(subject.substr(end));
          break;
      }
    }
    copied = end;
  }
  result.append(subject.substr(copied));
  return result;
}

std::string RegexObject::ReplaceDroppingNul(std::string_view subject,
                                            std::string_view replacement) {
  std::string result = Replace(subject, replacement);
  result.erase(std::remove(result.begin(), result.end(), '\0'), result.end());
  return result;
}

std::string RegexObject::PatternText() const { return impl_->pattern; }

bool RegexObject::MatchesWhole(std::string_view subject, std::optional<bool> partial_allowed) {
  if (partial_allowed.has_value()) impl_->partial_allowed = *partial_allowed;
  if (Execute(subject) == 0) return false;
  if (impl_->partial_allowed) return true;
  const RegexMatch& first = impl_->matches.front();
  return first.byte_offset == 0 && first.byte_length == subject.size();
}

bool RegexObject::WildcardMatch(std::string_view pattern, bool ignore_case, bool partial_allowed,
                                std::string_view subject, bool is_regex) {
  impl_->partial_allowed = partial_allowed;
  if (is_regex) {
    Create(pattern, ignore_case);
  } else {
    Create(WildcardToPattern(pattern), ignore_case);
  }
  if (subject.empty()) return true;
  return MatchesWhole(subject);
}

bool RegexObject::PatternValid() const {
  return !impl_->compiled || impl_->code != nullptr || impl_->own != nullptr;
}
std::string RegexObject::ErrorMessage() const { return impl_->error_message; }
std::size_t RegexObject::ErrorOffset() const { return impl_->error_offset; }
bool RegexObject::LimitReached() const { return impl_->limit_reached; }
void RegexObject::SetStopFlag(const StopFlag* flag) {
  impl_->stop_flag = flag;
  // Runs without a flag search the whole text in one go.
  impl_->offset_limit = PCRE2_UNSET;
  pcre2_set_offset_limit(impl_->match_context.get(), PCRE2_UNSET);
}

}  // namespace brenvo
