// scripts/bench aids: the template editing aids at library scale. 50,000 element names of 2
// to 8 Chinese characters (drawn from 600 characters, so that names share beginnings and
// hold one another) and a 200 KB template in which a tenth of the words are names.
// (a) Bracketing every known name, automaton built and text bracketed, compared in the same
// run with the regex service replacing "(" + names + ")(?!】)" (the names escaped): that
// pattern does not compile for 50,000 names, so the baseline is the largest alternation that
// compiles, its throughput scaled by its share of the names (an alternation's cost grows with
// the names it tries at each position). Both give the same text for that share, checked.
// (b) Completion: the time from a keystroke to the list's names, median and worst over 1,000
// keystrokes (a fresh "【" and up to three initials), against a scan of every name; both give
// the numbers of the names in the list.
// Single-threaded; times are the thread's processor time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/timing.h"
#include "composition/name_bracketing.h"
#include "composition/name_completion.h"
#include "core/random.h"
#include "core/utf8.h"
#include "regex/escape.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

using bench::Clock;

constexpr std::size_t kNames = 50000;
constexpr std::size_t kTemplateBytes = 200 * 1024;

std::vector<char32_t> Alphabet() {
  std::vector<char32_t> alphabet;
  for (char32_t c = 0x4E00; alphabet.size() < 600; c += 7) alphabet.push_back(c);
  return alphabet;
}

std::vector<std::string> MakeNames(Random& random) {
  const std::vector<char32_t> alphabet = Alphabet();
  std::vector<std::string> names;
  names.reserve(kNames);
  while (names.size() < kNames) {
    std::string name;
    if (!names.empty() && random.Below(5) == 0) {
      // Overlapping: an earlier name with characters added.
      name = names[random.Below(names.size())];
      if (CodePointCount(name) >= 8) continue;
    }
    const auto length = random.IntBetween(2, 8);
    while (static_cast<std::int64_t>(CodePointCount(name)) < length) {
      AppendUtf8(name, alphabet[random.Below(alphabet.size())]);
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string MakeTemplate(Random& random, const std::vector<std::string>& names) {
  const std::vector<char32_t> alphabet = Alphabet();
  std::string text;
  while (text.size() < kTemplateBytes) {
    if (random.Below(10) == 0) {
      text += names[random.Below(names.size())];
    } else {
      const auto length = random.IntBetween(1, 4);
      for (std::int64_t i = 0; i < length; ++i) AppendUtf8(text, alphabet[random.Below(alphabet.size())]);
    }
    text += random.Below(8) == 0 ? "\r\n" : "，";
  }
  return text;
}

std::string Alternation(const std::vector<std::string>& names, std::size_t count) {
  std::string pattern = "(";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) pattern += "|";
    pattern += EscapeLiteral(names[i]);
  }
  return pattern + ")(?!】)";
}

bool Compiles(const std::vector<std::string>& names, std::size_t count) {
  RegexObject regex;
  regex.Create(Alternation(names, count));
  return regex.PatternValid();
}

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Median and worst of the per-keystroke times of `complete` over the fragments.
template <typename F>
std::pair<double, double> KeystrokeTimes(const std::vector<std::string>& fragments, F complete,
                                         std::size_t* found) {
  std::vector<double> times;
  times.reserve(fragments.size());
  *found = 0;
  for (const std::string& fragment : fragments) {
    const auto start = bench::ThreadTime();
    const std::vector<std::uint32_t> names = complete(fragment);
    times.push_back(Millis(bench::ThreadTime() - start));
    *found += names.size();
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

}  // namespace
}  // namespace brenvo

int main() {
  using namespace brenvo;
  Random random(2026);
  const std::vector<std::string> names = MakeNames(random);
  const std::string text = MakeTemplate(random, names);

  // (a) Bracketing.
  std::string ours;
  std::size_t made = 0;
  const auto ours_time = bench::LeastThreadTimeOf(3, [&] {
    ours = ElementNameMatcher(names).Bracket(text, &made);
  });
  const double ours_mbs = bench::MegabytesPerSecond(text.size(), ours_time);
  const ElementNameMatcher built(names);
  const auto text_time = bench::LeastThreadTimeOf(3, [&] { (void)built.Bracket(text); });

  std::size_t low = 1;
  std::size_t high = names.size();
  if (Compiles(names, high)) {
    low = high;
  } else {
    while (low + 1 < high) {
      const std::size_t middle = (low + high) / 2;
      (Compiles(names, middle) ? low : high) = middle;
    }
  }
  const std::vector<std::string> share(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(low));
  std::string theirs;
  const auto theirs_time = bench::LeastThreadTimeOf(1, [&] {
    RegexObject regex;
    regex.Create(Alternation(names, low));
    theirs = regex.Replace(text, "【$1】");
  });
  const bool same = theirs == ElementNameMatcher(share).Bracket(text);
  const auto share_time =
      bench::LeastThreadTimeOf(3, [&] { (void)ElementNameMatcher(share).Bracket(text); });
  const double theirs_mbs = bench::MegabytesPerSecond(text.size(), theirs_time);
  const double scaled_mbs = theirs_mbs * static_cast<double>(low) / static_cast<double>(names.size());
  std::printf("template %zu bytes, %zu names, %zu brackets made\n", text.size(), names.size(), made);
  std::printf("bracketing, all %zu names: ours %.1f ms (%.2f MB/s, automaton built and text bracketed;"
              " the text alone %.1f ms, %.1f MB/s)\n",
              names.size(), Millis(ours_time), ours_mbs, Millis(text_time),
              bench::MegabytesPerSecond(text.size(), text_time));
  std::printf("largest alternation that compiles: %zu names (%zu bytes of pattern)\n", low,
              Alternation(names, low).size());
  std::printf("  with those %zu names: PCRE2 %.1f ms (%.3f MB/s), ours %.1f ms (%.2f MB/s), same text: %s\n",
              low, Millis(theirs_time), theirs_mbs, Millis(share_time),
              bench::MegabytesPerSecond(text.size(), share_time), same ? "yes" : "NO");
  std::printf("  PCRE2 scaled to all %zu names: %.4f MB/s\n", names.size(), scaled_mbs);

  // (b) Completion.
  CompletionIndex index;
  const auto index_time = bench::LeastThreadTimeOf(1, [&] { index = CompletionIndex(names); });
  std::vector<std::string> fragments;
  const char kInitials[] = "abcdefghjklmnopqrstwxyz";
  while (fragments.size() < 1000) {
    std::string fragment = "【";
    fragments.push_back(fragment);
    const auto typed = random.IntBetween(1, 3);
    for (std::int64_t i = 0; i < typed && fragments.size() < 1000; ++i) {
      fragment += kInitials[random.Below(sizeof(kInitials) - 1)];
      fragments.push_back(fragment);
    }
  }
  std::size_t found_index = 0;
  std::size_t found_scan = 0;
  const auto [index_median, index_worst] = KeystrokeTimes(
      fragments, [&](const std::string& f) { return index.Complete(f); }, &found_index);
  const auto [scan_median, scan_worst] = KeystrokeTimes(
      fragments, [&](const std::string& f) { return CompleteByScan(names, f); }, &found_scan);
  std::printf("completion index built once per library change: %.1f ms\n", Millis(index_time));
  std::printf("completion over %zu keystrokes (%zu names listed): index median %.3f ms, worst %.3f ms;"
              " scan median %.3f ms, worst %.3f ms; same lists: %s\n",
              fragments.size(), found_index, index_median, index_worst, scan_median, scan_worst,
              found_index == found_scan ? "yes" : "NO");
  std::printf("aids: %.2f MB/s vs PCRE2 alternation: %.4f MB/s ratio %.1f\n", ours_mbs, scaled_mbs,
              ours_mbs / scaled_mbs);
  return same && found_index == found_scan ? 0 : 1;
}
