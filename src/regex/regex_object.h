#ifndef BRENVO_REGEX_REGEX_OBJECT_H_
#define BRENVO_REGEX_REGEX_OBJECT_H_

// The suite's one regular-expression facility: ECMAScript 3 patterns on UTF-8 text, run by
// PCRE2 with JIT wherever PCRE2 gives them the same meaning, else by the suite's own
// matcher (ecmascript_matcher.h). Indices given to the query operations are 1-based (match 1,
// group 1).

#include <cstddef>
#include <memory>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

class StopFlag;

struct RegexMatch {
  std::size_t byte_offset = 0;  // into the subject of the last Execute
  std::size_t byte_length = 0;
  std::size_t first_index = 0;  // the same, in UTF-16 code units (for callers that select text)
  std::size_t length = 0;
  // Byte ranges of the capture groups; a group that took no part in the match has none.
  struct Group {
    std::size_t byte_offset = 0;
    std::size_t byte_length = 0;
    bool matched = false;
  };
  std::vector<Group> groups;
};

// One match as ForEachMatch hands it out: views into the subject, valid during the call.
struct MatchView {
  std::string_view text;  // the whole match
  std::size_t byte_offset = 0;
  // The capture groups in order; a group that took no part in the match is an empty view
  // with no data (data() is null).
  std::span<const std::string_view> groups;
};

class RegexObject {
 public:
  RegexObject();
  ~RegexObject();
  RegexObject(const RegexObject&) = delete;
  RegexObject& operator=(const RegexObject&) = delete;

  // Applies pattern and flags. Unchanged pattern and flags do nothing; an empty pattern keeps
  // the pattern applied before (a new object starts with the empty pattern, which matches the
  // empty text everywhere). Always true; an invalid pattern makes Execute find nothing.
  bool Create(std::string_view pattern, bool ignore_case = true, bool multiline = true,
              bool global = true);

  // Runs the pattern over the subject, keeps the match list and returns its size. With the
  // global flag off, at most one match.
  int Execute(std::string_view subject);

  // The lean form of Execute, for callers that read each match once as it is found (a batch
  // over many files): the subject is not copied, no UTF-16 offsets are counted and no match
  // list is kept, so Matches() and the match texts still tell the last Execute. Returns the
  // number of matches; the global flag, the stop flag and the backtracking bound act as for
  // Execute. on_match must not use this object.
  int ForEachMatch(std::string_view subject, const std::function<void(const MatchView&)>& on_match);
  // Number of capture groups of the pattern; 0 for an invalid one.
  int GroupCount();

  int MatchCount() const;
  std::string MatchText(int i) const;
  std::string SubmatchText(int i, int j) const;
  // Number of capture groups of the first match; 0 when there is no match.
  int SubmatchCount() const;
  const std::vector<RegexMatch>& Matches() const;

  // The subject with the matches replaced (ECMAScript replacement syntax: $1..$99, $&, $`,
  // $', $$). An invalid pattern returns the subject unchanged.
  std::string Replace(std::string_view subject, std::string_view replacement);
  // The same, with every NUL character removed from the result.
  std::string ReplaceDroppingNul(std::string_view subject, std::string_view replacement);

  std::string PatternText() const;

  bool MatchesWhole(std::string_view subject, std::optional<bool> partial_allowed = std::nullopt);
  bool WildcardMatch(std::string_view pattern, bool ignore_case, bool partial_allowed,
                     std::string_view subject, bool is_regex);

  // Beyond the classic operations, for windows that explain a failure:
  bool PatternValid() const;
  // Why the pattern is invalid, in Chinese (PCRE2's own message for a pattern that is not
  // UTF-8), empty for a valid one.
  std::string ErrorMessage() const;
  std::size_t ErrorOffset() const;  // character offset in the pattern of the error
  // Whether the last Execute or Replace stopped at the bound of a search (a pattern that
  // backtracks without end, or runs over the text again from every start, is cut off there,
  // within about a second; the matches found before it stand).
  bool LimitReached() const;
  // Execute and Replace test this flag between matches and every few milliseconds of a
  // search, and end early when it is set, keeping what they found; a live preview cancels a
  // superseded run this way. Not owned; null for none.
  void SetStopFlag(const StopFlag* flag);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brenvo

#endif  // BRENVO_REGEX_REGEX_OBJECT_H_
