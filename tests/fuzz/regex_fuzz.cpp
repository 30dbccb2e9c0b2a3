// The regex service on any pattern and subject: the ECMAScript parser gives an error with its
// offset inside the pattern or a well-formed tree, a pattern is valid exactly when it parses,
// PCRE2 and the suite's own matcher find the same first match where PCRE2 runs the pattern,
// and a match, a replacement and a whole-text test end (the backtracking bound cuts a runaway
// pattern off) with every match inside the subject.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"
#include "fuzz/fuzz_support.h"
#include "regex/ecmascript_matcher.h"
#include "regex/ecmascript_pattern.h"
#include "regex/regex_object.h"

namespace {

using brenvo::fuzz::Check;

// The parser gives an error inside the pattern or a tree whose every reference holds.
bool CheckParse(std::string_view pattern, const brenvo::ParsedPattern& parsed) {
  if (parsed.error) {
    Check(!parsed.error->message.empty(), "a syntax error has a message");
    Check(parsed.error->offset <= pattern.size(), "a syntax error lies in the pattern");
    return false;
  }
  const brenvo::PatternTree& tree = parsed.tree;
  Check(tree.root < tree.nodes.size(), "the tree has its root");
  using Kind = brenvo::PatternNode::Kind;
  for (const brenvo::PatternNode& node : tree.nodes) {
    for (const std::uint32_t child : node.children)
      Check(child < tree.nodes.size(), "a child is a node of the tree");
    switch (node.kind) {
      case Kind::kClass:
        Check(node.index < tree.classes.size(), "a class node names a class");
        break;
      case Kind::kBackReference:
        Check(node.index >= 1 && node.index <= tree.group_count,
              "a back-reference names a group");
        break;
      case Kind::kGroup:
        Check(node.index <= tree.group_count && node.children.size() == 1,
              "a group has its number and one child");
        break;
      case Kind::kRepeat:
        Check(node.min <= node.max && node.children.size() == 1 &&
                  node.first_group + node.group_count <= tree.group_count + 1,
              "a repeat has its bounds, one child and its groups");
        break;
      case Kind::kLookahead:
      case Kind::kNegativeLookahead:
        Check(node.children.size() == 1, "a look-ahead has one child");
        break;
      default:
        break;
    }
  }
  return true;
}

// Where PCRE2 runs a pattern, the suite's own matcher gives the same first match: both follow
// ECMAScript there. Left out where the own matcher gives up at its bound.
void CheckSameFirstMatch(const brenvo::PatternTree& tree, bool ignore_case, bool multiline,
                         brenvo::RegexObject& regex, int count, std::string_view subject) {
  brenvo::EcmaScriptMatcher own(tree, ignore_case, multiline, 100000, std::size_t{1} << 20);
  Check(own.GroupCount() == static_cast<std::size_t>(regex.GroupCount()),
        "both matchers count the same groups");
  std::vector<std::size_t> ovector(2 * (own.GroupCount() + 1));
  std::uint64_t budget = 1000000;
  const auto result = own.Find(subject, 0, subject.size(), ovector.data(), &budget);
  if (result == brenvo::EcmaScriptMatcher::Result::kLimit) return;
  Check((result == brenvo::EcmaScriptMatcher::Result::kMatch) == (count > 0),
        "both matchers find a match, or neither");
  if (count == 0) return;
  const brenvo::RegexMatch& match = regex.Matches()[0];
  Check(ovector[0] == match.byte_offset && ovector[1] == match.byte_offset + match.byte_length,
        "both matchers find the same match");
  for (std::size_t group = 1; group <= own.GroupCount() && group <= match.groups.size(); ++group) {
    const brenvo::RegexMatch::Group& theirs = match.groups[group - 1];
    const bool set = ovector[2 * group] != brenvo::kUnsetOffset;
    Check(set == theirs.matched, "both matchers set the same groups");
    if (set) {
      Check(ovector[2 * group] == theirs.byte_offset &&
                ovector[2 * group + 1] == theirs.byte_offset + theirs.byte_length,
            "both matchers give a group the same text");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool ignore_case = input.ConsumeBool();
  const bool multiline = input.ConsumeBool();
  const bool global = input.ConsumeBool();
  const std::string pattern = input.ConsumeRandomLengthString(128);
  const std::string replacement = input.ConsumeRandomLengthString(32);
  const std::string subject = input.ConsumeRemainingBytesAsString().substr(0, 512);

  brenvo::RegexObject regex;
  Check(regex.Create(pattern, ignore_case, multiline, global), "Create always succeeds");
  brenvo::ParsedPattern parsed;
  bool on_pcre2 = false;  // a valid pattern PCRE2 runs
  if (brenvo::IsValidUtf8(pattern)) {
    parsed = brenvo::ParseEcmaScriptPattern(pattern);
    const bool parses = CheckParse(pattern, parsed);
    Check(regex.PatternValid() == parses, "a pattern is valid exactly when it parses");
    if (parses && !brenvo::NeedsOwnMatcher(parsed.tree, ignore_case)) {
      (void)brenvo::Pcre2Source(parsed.tree, ignore_case, multiline);
      on_pcre2 = true;
    }
  }
  if (!regex.PatternValid()) {
    Check(!regex.ErrorMessage().empty(), "an invalid pattern has a message");
    Check(regex.ErrorOffset() <= pattern.size(), "the error offset lies in the pattern");
    Check(regex.Execute(subject) == 0, "an invalid pattern finds nothing");
    Check(regex.Replace(subject, replacement) == subject, "an invalid pattern replaces nothing");
    return 0;
  }
  Check(regex.ErrorMessage().empty(), "a valid pattern has no message");

  const int count = regex.Execute(subject);
  Check(count == regex.MatchCount(), "Execute counts its matches");
  Check(global || count <= 1, "without the global flag there is at most one match");
  const std::size_t units = brenvo::IsValidUtf8(subject) ? brenvo::Utf16Length(subject) : 0;
  for (const brenvo::RegexMatch& match : regex.Matches()) {
    Check(match.byte_offset + match.byte_length <= subject.size(), "a match lies in the subject");
    if (units != 0 || subject.empty())
      Check(match.first_index + match.length <= units, "a match's UTF-16 range lies in it");
    for (const auto& group : match.groups)
      if (group.matched)
        Check(group.byte_offset + group.byte_length <= subject.size(),
              "a group lies in the subject");
  }
  // A search that reached the bound would reach it again in every other way of matching: under
  // the sanitizers each such search takes seconds.
  if (regex.LimitReached()) return 0;
  if (on_pcre2 && brenvo::IsValidUtf8(subject))
    CheckSameFirstMatch(parsed.tree, ignore_case, multiline, regex, count, subject);
  for (int i = 1; i <= count && i <= 4; ++i) {
    (void)regex.MatchText(i);
    for (int j = 1; j <= regex.SubmatchCount() && j <= 4; ++j) (void)regex.SubmatchText(i, j);
  }
  int seen = 0;
  regex.ForEachMatch(subject, [&](const brenvo::MatchView& match) {
    ++seen;
    Check(match.byte_offset + match.text.size() <= subject.size(), "a match view lies in it");
  });
  if (!regex.LimitReached()) Check(seen == count, "both ways of matching find the same");
  (void)regex.Replace(subject, replacement);
  (void)regex.ReplaceDroppingNul(subject, replacement);
  (void)regex.MatchesWhole(subject);
  return 0;
}
