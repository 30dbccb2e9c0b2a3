// The regex service on any pattern and subject: the ECMAScript translation keeps its offset
// map in order, an invalid pattern is an error with its offset inside the pattern, and a
// match, a replacement and a whole-text test end (the backtracking bound cuts a runaway
// pattern off) with every match inside the subject.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "fuzz/fuzz_support.h"
#include "regex/ecmascript_pattern.h"
#include "regex/regex_object.h"

namespace {

using brenvo::fuzz::Check;

void CheckTranslation(std::string_view pattern, bool multiline) {
  const brenvo::TranslatedPattern translated =
      brenvo::TranslateEcmaScriptPattern(pattern, multiline);
  std::size_t last_source = 0;
  std::size_t last_original = 0;
  for (const auto& [source, original] : translated.offsets) {
    Check(source >= last_source && original >= last_original, "the offset map ascends");
    Check(source <= translated.source.size() && original <= pattern.size(),
          "the offset map stays inside both patterns");
    last_source = source;
    last_original = original;
  }
  for (std::size_t at = 0; at <= translated.source.size(); at += 1 + at / 8)
    Check(translated.OriginalOffset(at) <= pattern.size(), "an offset maps into the pattern");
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

  if (brenvo::IsValidUtf8(pattern)) CheckTranslation(pattern, multiline);

  brenvo::RegexObject regex;
  Check(regex.Create(pattern, ignore_case, multiline, global), "Create always succeeds");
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
