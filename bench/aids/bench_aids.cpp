// scripts/bench aids: the template editing aids at library scale. 50,000 element names of 2
// to 8 Chinese characters (drawn from 600 characters, so that names share beginnings and
// hold one another) and a 200 KB template in which a tenth of the words are names.
// (a) Bracketing every known name, automaton built and text bracketed, compared in the same
// run with the regex service replacing "(" + names + ")(?!】)" (the names escaped). Should
// that pattern not compile, the baseline is the largest alternation that compiles, its
// throughput scaled by its share of the names (an alternation's cost grows with the names it
// tries at each position). Both must give the same text for that share, checked every round;
// a search cut off at the regex service's bound would leave names unbracketed, and is named.
// Three rounds, each printing its figures; the last line gives the best of each side.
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
      for (std::int64_t i = 0; i < length; ++i)
        AppendUtf8(text, alphabet[random.Below(alphabet.size())]);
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
  const std::vector<std::string> share(names.begin(),
                                       names.begin() + static_cast<std::ptrdiff_t>(low));
  std::printf("largest alternation that compiles: %zu names (%zu bytes of pattern)\n", low,
              Alternation(names, low).size());

  constexpr int kRounds = 3;
  bool same = true;
  std::size_t made = 0;
  auto best_ours = Clock::duration::max();
  auto best_text = Clock::duration::max();
  auto best_theirs = Clock::duration::max();
  auto best_share = Clock::duration::max();
  for (int round = 1; round <= kRounds; ++round) {
    std::string ours;
    const auto ours_time =
        bench::LeastThreadTimeOf(1, [&] { ours = ElementNameMatcher(names).Bracket(text, &made); });
    const ElementNameMatcher built(names);
    const auto text_time = bench::LeastThreadTimeOf(1, [&] { (void)built.Bracket(text); });
    std::string theirs;
    bool cut_off = false;
    const auto theirs_time = bench::LeastThreadTimeOf(1, [&] {
      RegexObject regex;
      regex.Create(Alternation(names, low));
      theirs = regex.Replace(text, "【$1】");
      cut_off = regex.LimitReached();
    });
    std::string share_text;
    const auto share_time =
        bench::LeastThreadTimeOf(1, [&] { share_text = ElementNameMatcher(share).Bracket(text); });
    const bool round_same = theirs == share_text;
    same = same && round_same;
    best_ours = std::min(best_ours, ours_time);
    best_text = std::min(best_text, text_time);
    best_theirs = std::min(best_theirs, theirs_time);
    best_share = std::min(best_share, share_time);
    std::printf(
        "round %d: ours %.1f ms (the text alone %.1f ms); regex service with %zu names"
        " %.1f ms, ours with them %.1f ms; same text: %s%s\n",
        round, Millis(ours_time), Millis(text_time), low, Millis(theirs_time), Millis(share_time),
        round_same ? "yes" : "NO", cut_off ? " (the regex search stopped at its bound)" : "");
  }
  const double ours_mbs = bench::MegabytesPerSecond(text.size(), best_ours);
  const double theirs_mbs = bench::MegabytesPerSecond(text.size(), best_theirs);
  const double scaled_mbs =
      theirs_mbs * static_cast<double>(low) / static_cast<double>(names.size());
  std::printf("template %zu bytes, %zu names, %zu brackets made\n", text.size(), names.size(),
              made);
  std::printf(
      "bracketing, all %zu names, best of %d: ours %.1f ms (%.2f MB/s, automaton built and"
      " text bracketed; the text alone %.1f ms, %.1f MB/s)\n",
      names.size(), kRounds, Millis(best_ours), ours_mbs, Millis(best_text),
      bench::MegabytesPerSecond(text.size(), best_text));
  std::printf(
      "  with %zu names: regex service %.1f ms (%.3f MB/s), ours %.1f ms (%.2f MB/s), same"
      " text in every round: %s\n",
      low, Millis(best_theirs), theirs_mbs, Millis(best_share),
      bench::MegabytesPerSecond(text.size(), best_share), same ? "yes" : "NO");
  std::printf("  regex service scaled to all %zu names: %.4f MB/s\n", names.size(), scaled_mbs);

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
  std::printf(
      "completion over %zu keystrokes (%zu names listed): index median %.3f ms, worst %.3f ms;"
      " scan median %.3f ms, worst %.3f ms; same lists: %s\n",
      fragments.size(), found_index, index_median, index_worst, scan_median, scan_worst,
      found_index == found_scan ? "yes" : "NO");
  std::printf("aids: %.2f MB/s vs regex service alternation: %.4f MB/s ratio %.1f\n", ours_mbs,
              scaled_mbs, ours_mbs / scaled_mbs);
  return same && found_index == found_scan ? 0 : 1;
}
