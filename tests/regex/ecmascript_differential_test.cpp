// Random patterns over a small grammar (letters, Chinese characters, classes, groups,
// quantifiers, alternation, anchors, back-references, look-ahead, now and then a piece of
// syntax ECMAScript refuses) and random subjects, run by the service and by Node.js's RegExp:
// validity, matches with their UTF-16 offsets, groups and replacements must agree. The own
// matcher is also run on every pattern, whichever path the service chose. Seeded and bounded;
// skipped when Node.js is not installed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/utf8.h"
#include "regex/ecmascript_matcher.h"
#include "regex/ecmascript_pattern.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

// 1500 patterns with 3 subjects each make 4500 cases, all run in one Node process.
constexpr int kPatterns = 1500;
constexpr int kSubjectsPerPattern = 3;

// JSON.stringify of a string without lone surrogates: non-ASCII characters stay as they are.
std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// Recursive descent over a small pattern grammar. A disjunction joins alternatives with |, an
// alternative is a row of terms, a term is noise, an assertion or a possibly quantified atom, and
// an atom may open a group that recurses at depth+1. Random is held by reference, so the generator
// and the test draw from one seeded stream.
class PatternGenerator {
 public:
  explicit PatternGenerator(Random& random) : random_(random) {}

  std::string Pattern() {
    groups_ = 0;
    std::string p = Disjunction(0);
    return p;
  }

  // Mostly characters of the pattern itself, so that the subject has a chance to match.
  std::string Subject(std::string_view pattern) {
    static const char* const kPieces[] = {"a",  "b", "c", "A", "B", "中", "文", "1", "2", " ",
                                          "\n", "s", "S", "ſ", "k", "é",  "É",  "-", "x"};
    std::vector<std::string> own;
    // Decodes the pattern one code point at a time and keeps letters, spaces and any non-ASCII
    // character as pieces, including the letter of an escape such as the d of \d.
    for (std::size_t pos = 0; pos < pattern.size();) {
      const std::size_t start = pos;
      const char32_t c = DecodeUtf8At(pattern, pos);
      if (c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ') {
        own.emplace_back(pattern.substr(start, pos - start));
      }
    }
    std::string s;
    const auto n = random_.IntBetween(0, 12);
    for (std::int64_t i = 0; i < n; ++i) {
      // Each subject has 0 to 12 pieces, 60% of them taken from the pattern's own pieces when it
      // has any.
      if (!own.empty() && Chance(60)) {
        s += own[random_.Below(own.size())];
      } else {
        s += kPieces[random_.Below(std::size(kPieces))];
      }
    }
    return s;
  }

 private:
  bool Chance(int percent) { return static_cast<int>(random_.Below(100)) < percent; }
  template <std::size_t N>
  const char* Pick(const char* const (&items)[N]) {
    return items[random_.Below(N)];
  }

  std::string Disjunction(int depth) {
    std::string p = Alternative(depth);
    while (Chance(depth == 0 ? 25 : 30)) p += "|" + Alternative(depth);
    return p;
  }

  std::string Alternative(int depth) {
    std::string p;
    // An alternative may have no terms, so patterns such as "" or "(|a)" occur.
    const auto terms = random_.IntBetween(0, depth == 0 ? 4 : 3);
    for (std::int64_t i = 0; i < terms; ++i) p += Term(depth);
    return p;
  }

  std::string Term(int depth) {
    // About 2% of terms are noise. The two engines must still agree on whether the pattern is
    // valid and, when it is, on what it matches.
    if (Chance(2)) {
      // Syntax at the edge: literal braces and brackets, or what ECMAScript refuses.
      static const char* const kNoise[] = {
          "{",    "}",  "]",     "{1",     "a{,2}", "**",     "+?+",    ")",  "(?",  "(?<a>x)",
          "(?i)", "\\", "[b-a]", "x{2,1}", "\\c",   "\\k<a>", "(?<=a)", "^?", "\\b*"};
      return Pick(kNoise);
    }
    if (Chance(8)) {
      static const char* const kAssertions[] = {"^", "$", "\\b", "\\B"};
      return Pick(kAssertions);
    }
    std::string atom = Atom(depth);
    // 40% of atoms get a quantifier and 30% of those become lazy; groups, classes and
    // back-references get quantified as well as characters.
    if (Chance(40)) {
      static const char* const kQuantifiers[] = {"*",     "+",    "?",   "{2}",
                                                 "{0,2}", "{1,}", "{0}", "{1,3}"};
      atom += Pick(kQuantifiers);
      if (Chance(30)) atom += "?";
    }
    return atom;
  }

  std::string Atom(int depth) {
    const auto kind = random_.Below(100);
    // Draws from 0 to 99 pick the kind: 0–39 a character, 40–54 an escape, 55–61 a dot, 62–74 a
    // class, 75–99 a group. From depth 3 on every atom is a character, which caps group nesting at
    // three levels.
    if (kind < 40 || depth >= 3) {
      static const char* const kChars[] = {"a", "b", "c", "A", "中", "文", "1",
                                           "s", "k", "ſ", "é", "-",  " ",  "x"};
      return Pick(kChars);
    }
    if (kind < 55) {
      static const char* const kEscapes[] = {"\\d", "\\w", "\\s",  "\\D",     "\\W",   "\\S",
                                             "\\1", "\\2", "\\n",  "\\u4e2d", "\\x41", "\\.",
                                             "\\k", "\\8", "\\01", "\\u017f", "\\S"};
      return Pick(kEscapes);
    }
    if (kind < 62) return ".";
    if (kind < 75) return Class();
    // Plain capturing groups are listed twice, so they come twice as often as each other kind.
    static const char* const kOpeners[] = {"(", "(", "(?:", "(?=", "(?!"};
    return std::string(Pick(kOpeners)) + Disjunction(depth + 1) + ")";
  }

  // 25% of classes are negated, and a class has 0 to 3 items, so "[]" and "[^]" occur too.
  std::string Class() {
    std::string p = Chance(25) ? "[^" : "[";
    const auto items = random_.IntBetween(0, 3);
    for (std::int64_t i = 0; i < items; ++i) {
      static const char* const kItems[] = {"a",   "b",   "a-c", "A-Z", "中",  "\\d",
                                           "\\w", "\\s", "-",   "s",   "k-m", "\\u00c0-\\u024f",
                                           "\\b", "ſ",   "é"};
      p += Pick(kItems);
    }
    return p + "]";
  }

  Random& random_;
  int groups_ = 0;
};

// One entry of the JSON input, written in the order the Node script destructures: pattern, flags,
// subject, replacement.
struct Case {
  std::string pattern;
  std::string flags;  // of i, m, g
  std::string subject;
  std::string replacement;
};

// What a run found, in the form the Node script prints it.
std::string Describe(bool valid, const std::vector<std::string>& matches,
                     const std::string& replaced) {
  // Writes a line in the Node script's format. For one match "ab" at 0 with group 1 "a" and group
  // 2 unmatched, replaced by "x", the line is 0:"ab","a",u; => "x".
  if (!valid) return "invalid";
  std::string out;
  for (const std::string& m : matches) out += m + ";";
  return out + " => " + JsonString(replaced);
}

std::string DescribeMatch(std::string_view subject, std::size_t offset, std::size_t length,
                          const std::vector<std::pair<bool, std::string_view>>& groups) {
  // The byte offset becomes a count of UTF-16 units, because Node's m.index counts those; for the
  // subject "中a", a match at byte 3 is written as offset 1.
  std::string out = std::to_string(Utf16Length(subject.substr(0, offset))) + ":" +
                    JsonString(subject.substr(offset, length));
  for (const auto& [matched, text] : groups) out += "," + (matched ? JsonString(text) : "u");
  return out;
}

// Reads the cases from argv[2] and writes one line per case to argv[3]. With g it records every
// match through matchAll, without g at most one through exec; a pattern the RegExp constructor
// rejects gives "invalid".
constexpr const char* kNodeScript = R"js(
'use strict';
const fs = require('fs');
const cases = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const lines = [];
for (const [pattern, flags, subject, replacement] of cases) {
  let re;
  try {
    re = new RegExp(pattern, flags);
  } catch (e) {
    lines.push('invalid');
    continue;
  }
  const matches = [];
  if (flags.includes('g')) {
    for (const m of subject.matchAll(re)) matches.push(m);
  } else {
    const m = re.exec(subject);
    if (m) matches.push(m);
  }
  let out = '';
  for (const m of matches) {
    out += m.index + ':' + JSON.stringify(m[0]);
    for (let g = 1; g < m.length; ++g) {
      out += ',' + (m[g] === undefined ? 'u' : JSON.stringify(m[g]));
    }
    out += ';';
  }
  lines.push(out + ' => ' + JSON.stringify(subject.replace(new RegExp(pattern, flags),
                                                           replacement)));
}
fs.writeFileSync(process.argv[3], lines.join('\n') + '\n');
)js";

// True when `node --version` exits with status 0.
bool NodeAvailable() { return std::system("node --version >/dev/null 2>&1") == 0; }

TEST(EcmaScriptDifferential, AgreesWithNodeOnRandomPatterns) {
  if (!NodeAvailable()) {
    GTEST_SKIP() << "Node.js is not installed: the comparison with its RegExp is skipped";
  }
  // The fixed seed gives the same 4500 cases on every run, so a reported difference can be
  // reproduced.
  Random random(20);
  PatternGenerator generator(random);
  static const char* const kFlags[] = {"g", "gi", "gm", "gim", "", "i"};
  // The templates cover the whole match ($&), groups ($1, $2, $3), the text before and after the
  // match ($` and $'), a literal dollar ($$) and $10, so each engine's handling of group numbers
  // beyond the pattern's own is compared.
  static const char* const kReplacements[] = {"[$&]", "<$1|$2>", "$`|$'", "$$1$3", "$10-"};
  std::vector<Case> cases;
  for (int i = 0; i < kPatterns; ++i) {
    const std::string pattern = generator.Pattern();
    const std::string flags = kFlags[random.Below(std::size(kFlags))];
    for (int k = 0; k < kSubjectsPerPattern; ++k) {
      cases.push_back({pattern, flags, generator.Subject(pattern),
                       kReplacements[random.Below(std::size(kReplacements))]});
    }
  }

  const std::string dir = ::testing::TempDir();
  const std::string script = dir + "/regex_differential.js";
  const std::string input = dir + "/regex_differential_in.json";
  const std::string output = dir + "/regex_differential_out.txt";
  // The temporary stream flushes and closes at the end of the statement, and the input stream at
  // its closing brace, both before node reads the files.
  std::ofstream(script) << kNodeScript;
  {
    std::ofstream in(input);
    in << "[";
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      in << (i ? ",\n" : "") << "[" << JsonString(c.pattern) << "," << JsonString(c.flags) << ","
         << JsonString(c.subject) << "," << JsonString(c.replacement) << "]";
    }
    in << "]";
  }
  // Only a zero exit from node passes, so an uncaught exception in the script fails the test here.
  ASSERT_EQ(std::system(("node " + script + " " + input + " " + output).c_str()), 0);
  std::ifstream out(output);
  std::vector<std::string> expected;
  for (std::string line; std::getline(out, line);) expected.push_back(line);
  // Cases and result lines are matched up by index, which needs exactly one line per case.
  ASSERT_EQ(expected.size(), cases.size());

  int differences = 0;
  int own_runs = 0;
  int valid_count = 0;
  // The loop stops after 20 differences, which bounds the failure output.
  for (std::size_t i = 0; i < cases.size() && differences < 20; ++i) {
    const Case& c = cases[i];
    const bool ignore_case = c.flags.find('i') != std::string::npos;
    const bool multiline = c.flags.find('m') != std::string::npos;
    const bool global = c.flags.find('g') != std::string::npos;
    RegexObject regex;
    // Create's result is not checked; validity is read from PatternValid and compared with Node's
    // "invalid".
    regex.Create(c.pattern, ignore_case, multiline, global);
    std::vector<std::string> matches;
    const int n = regex.Execute(c.subject);
    for (int m = 0; m < n; ++m) {
      const RegexMatch& match = regex.Matches()[static_cast<std::size_t>(m)];
      std::vector<std::pair<bool, std::string_view>> groups;
      for (const RegexMatch::Group& g : match.groups) {
        groups.emplace_back(g.matched,
                            std::string_view(c.subject).substr(g.byte_offset, g.byte_length));
      }
      matches.push_back(DescribeMatch(c.subject, match.byte_offset, match.byte_length, groups));
    }
    const std::string ours =
        Describe(regex.PatternValid(), matches, regex.Replace(c.subject, c.replacement));
    // Named groups and look-behind are later ECMAScript, which the service refuses.
    const bool later_syntax = c.pattern.find("(?<") != std::string::npos;
    // A pattern containing "(?<" is skipped only when the service refused it; one the service
    // accepts is still compared with Node.
    if (later_syntax && !regex.PatternValid()) continue;
    if (ours != expected[i]) {
      ++differences;
      ADD_FAILURE() << "pattern /" << c.pattern << "/" << c.flags << " on " << JsonString(c.subject)
                    << " replaced by " << c.replacement << "\n  ours: " << ours
                    << "\n  node: " << expected[i];
    }
    // Only patterns the service accepted reach the own matcher, and only they count toward
    // valid_count.
    if (!regex.PatternValid()) continue;
    ++valid_count;

    // The own matcher on its own, whichever path the service took.
    const ParsedPattern parsed = ParseEcmaScriptPattern(c.pattern);
    ASSERT_FALSE(parsed.error) << c.pattern;
    // Counts the cases the service would route to the own matcher, for the balance check at the
    // end; the matcher below runs either way.
    if (NeedsOwnMatcher(parsed.tree, ignore_case)) ++own_runs;
    EcmaScriptMatcher matcher(parsed.tree, ignore_case, multiline, 10'000'000, 64 << 20);
    // Two slots per group, group g at 2g and 2g+1, with group 0 for the whole match.
    std::vector<std::size_t> ovector(2 * (matcher.GroupCount() + 1));
    std::vector<std::string> own_matches;
    std::size_t from = 0;
    // from may equal the subject's size, so an empty match at the very end is still found.
    while (from <= c.subject.size() &&
           matcher.Find(c.subject, from, c.subject.size(), ovector.data()) ==
               EcmaScriptMatcher::Result::kMatch) {
      std::vector<std::pair<bool, std::string_view>> groups;
      for (std::size_t g = 1; g <= matcher.GroupCount(); ++g) {
        const bool matched = ovector[2 * g] != kUnsetOffset;
        groups.emplace_back(matched, matched
                                         ? std::string_view(c.subject).substr(
                                               ovector[2 * g], ovector[2 * g + 1] - ovector[2 * g])
                                         : std::string_view());
      }
      own_matches.push_back(DescribeMatch(c.subject, ovector[0], ovector[1] - ovector[0], groups));
      if (!global) break;
      // After an empty match the search moves one byte on, so it cannot find the same empty match
      // forever.
      from = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
      // Skips UTF-8 continuation bytes (10xxxxxx) so the next search starts on a character
      // boundary. An empty match just before "中" moves from one byte into it and then past its
      // other two bytes.
      while (from < c.subject.size() &&
             (static_cast<unsigned char>(c.subject[from]) & 0xC0) == 0x80) {
        ++from;
      }
    }
    // This run does no replacement, so only the text before the last " => " is compared with
    // Node's line.
    const std::string own = Describe(true, own_matches, "");
    const std::string node_matches = expected[i].substr(0, expected[i].rfind(" => "));
    if (own.substr(0, own.rfind(" => ")) != node_matches) {
      ++differences;
      ADD_FAILURE() << "own matcher: pattern /" << c.pattern << "/" << c.flags << " on "
                    << JsonString(c.subject) << "\n  ours: " << own << "\n  node: " << expected[i];
    }
  }
  std::printf("%zu cases, %d valid, %d on the own matcher\n", cases.size(), valid_count, own_runs);
  // The sample is worth its time only if it exercises both paths.
  EXPECT_GT(valid_count, static_cast<int>(cases.size()) / 3);
  // With 4500 cases the test needs more than 1500 valid cases and more than 225 on the own
  // matcher; the counts are per case, so each pattern counts once per subject.
  EXPECT_GT(own_runs, static_cast<int>(cases.size()) / 20);
}

}  // namespace
}  // namespace brenvo
