// scripts/bench regex: RegexObject::Execute (ECMAScript translation, global matching with
// UTF-16 offsets, group lists) over 64 MB of generated Chinese web text, compared in the same
// run with a bare PCRE2 JIT loop running the equivalent native pattern over the same text
// and only counting matches: the ceiling the service wraps. Single-threaded, timed by the
// thread's processor time (the least of five runs), which a busy machine changes little.
//
// Before that, the own matcher (the patterns whose ECMAScript meaning PCRE2 does not give)
// on 10 MB of the same kind of text, one pattern of each kind, counting matches through
// ForEachMatch, against Node.js's RegExp counting the same matches with exec on the same
// text (the least wall time of five runs, taken inside Node).
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/sample_text.h"
#include "common/timing.h"
#include "core/random.h"
#include "core/utf8.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

using bench::Clock;

std::size_t BarePcre2(std::string_view native, std::string_view text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(native.data()), native.size(),
                                   PCRE2_UTF | PCRE2_CASELESS, &error, &offset, nullptr);
  if (code == nullptr) return 0;
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= text.size() &&
         pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                     PCRE2_NO_UTF_CHECK, data, nullptr) >= 0) {
    ++count;
    start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return count;
}

struct OwnWorkload {
  const char* name;
  const char* pattern;  // run with the default flags: ignore case, multiline, global
};

// One pattern of each kind the own matcher takes.
constexpr OwnWorkload kOwnWorkloads[] = {
    {"groups", R"re((?:(?:(\d+)|([a-z]+))\s)+)re"},  // groups a repeated group may leave unset
    {"empty", R"re((\d*|,)*)re"},                    // a repeated group that can match empty
    {"backref", R"re((\w)\1+)re"},                   // a repeated back-reference, ignoring case
    {"noclass", R"re(ex[]*ample)re"},                // a repeated empty class
    {"limits", R"re([\u4e00-\u9fa5]{2,99999})re"},   // a count past PCRE2's limit
};

constexpr const char* kNodeScript = R"js(
'use strict';
const fs = require('fs');
const text = fs.readFileSync(process.argv[2], 'utf8');
const patterns = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
for (const [name, pattern] of patterns) {
  let best = Infinity;
  let count = 0;
  for (let run = 0; run < 5; ++run) {
    const re = new RegExp(pattern, 'gim');
    const start = process.hrtime.bigint();
    let n = 0;
    let m;
    while ((m = re.exec(text)) !== null) {
      ++n;
      if (m[0].length === 0) ++re.lastIndex;
    }
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
    count = n;
  }
  console.log(name + ' ' + count + ' ' + best);
}
)js";

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Runs Node.js on the text; name -> (matches, milliseconds). Empty when Node.js is missing.
std::map<std::string, std::pair<long, double>> RunNode(const std::string& work,
                                                       const std::string& text) {
  std::map<std::string, std::pair<long, double>> results;
  const std::string text_file = work + "/regex_own_text.txt";
  const std::string patterns_file = work + "/regex_own_patterns.json";
  const std::string script_file = work + "/regex_own.js";
  std::ofstream(text_file, std::ios::binary) << text;
  std::ofstream(script_file) << kNodeScript;
  {
    std::ofstream patterns(patterns_file);
    patterns << "[";
    bool first = true;
    for (const OwnWorkload& w : kOwnWorkloads) {
      patterns << (first ? "" : ",") << "[" << JsonString(w.name) << "," << JsonString(w.pattern)
               << "]";
      first = false;
    }
    patterns << "]";
  }
  const std::string command = "node " + script_file + " " + text_file + " " + patterns_file;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return results;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream in(line);
    std::string name;
    long count = 0;
    double ms = 0;
    if (in >> name >> count >> ms) results[name] = {count, ms};
  }
  pclose(pipe);
  return results;
}

void BenchOwnMatcher(const std::string& work) {
  Random random(11);
  const std::string text = bench::SampleWebText(random, 10u << 20);
  const auto node = RunNode(work, text);
  if (node.empty()) {
    std::printf("own matcher: Node.js not found, no baseline\n");
    return;
  }
  double ours_seconds = 0;
  double node_seconds = 0;
  for (const OwnWorkload& w : kOwnWorkloads) {
    RegexObject regex;
    regex.Create(w.pattern);
    int count = 0;
    const auto ours = bench::LeastThreadTimeOf(
        5, [&] { count = regex.ForEachMatch(text, [](const MatchView&) {}); });
    const auto it = node.find(w.name);
    if (it == node.end()) continue;
    const double node_s = it->second.second / 1000;
    const double ours_s = std::chrono::duration<double>(ours).count();
    std::printf("%-8s %9d matches %8.1f MB/s   Node RegExp %9ld matches %8.1f MB/s\n", w.name,
                count, bench::MegabytesPerSecond(text.size(), ours), it->second.first,
                text.size() / 1048576.0 / node_s);
    ours_seconds += ours_s;
    node_seconds += node_s;
  }
  const double mb = text.size() / 1048576.0 * std::size(kOwnWorkloads);
  std::printf("regex own matcher: %.1f MB/s vs Node RegExp: %.1f MB/s ratio %.2f\n",
              mb / ours_seconds, mb / node_seconds, node_seconds / ours_seconds);
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  using namespace brenvo;
  BenchOwnMatcher(argc > 1 ? argv[1] : ".");
  Random random(7);
  const std::string text = bench::SampleWebText(random, 64u << 20);
  struct Workload {
    const char* name;
    const char* ecmascript;
    const char* native;
  };
  const Workload workloads[] = {
      {"hanzi", R"re([\u4e00-\u9fa5]{2,})re", R"re([\x{4e00}-\x{9fa5}]{2,})re"},
      {"links", R"re(href="([^"]+)"[^>]*>(.*?)</a>)re",
       R"re(href="([^"]+)"[^>]*>([^\n\r]*?)</a>)re"},
      {"lines", R"re(^.*\d.*$)re", R"re((?m)^[^\n\r]*\d[^\n\r]*(?=[\n\r]|\z))re"},
  };
  Clock::duration ours_total{};
  Clock::duration bare_total{};
  std::size_t bytes_total = 0;
  for (const Workload& w : workloads) {
    RegexObject regex;
    regex.Create(w.ecmascript);
    int ours_count = 0;
    std::size_t bare_count = 0;
    const auto ours = bench::LeastThreadTimeOf(5, [&] { ours_count = regex.Execute(text); });
    const auto bare = bench::LeastThreadTimeOf(5, [&] { bare_count = BarePcre2(w.native, text); });
    std::printf("%-6s %9d matches %8.1f MB/s   bare PCRE2 %9zu matches %8.1f MB/s\n", w.name,
                ours_count, bench::MegabytesPerSecond(text.size(), ours), bare_count,
                bench::MegabytesPerSecond(text.size(), bare));
    ours_total += ours;
    bare_total += bare;
    bytes_total += text.size();
  }
  const double ours_rate = bench::MegabytesPerSecond(bytes_total, ours_total);
  const double bare_rate = bench::MegabytesPerSecond(bytes_total, bare_total);
  std::printf("regex: %.1f MB/s vs bare PCRE2 JIT loop: %.1f MB/s ratio %.2f\n", ours_rate,
              bare_rate, ours_rate / bare_rate);
  return 0;
}
