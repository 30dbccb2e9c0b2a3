// scripts/bench regex-batch: batch extraction (read, detect the encoding, decode, match,
// format one line per match, write GBK) over 2,000 generated files of 200 MB in all, half
// UTF-8 and half GBK, with a Chinese-run pattern and a link pattern. Compared in the same run
// with pcre2grep -o doing the same extractions into one output file. pcre2grep reads UTF-8
// only (with -u it stops at the first GBK line, with -U it finds no Chinese there), so it is
// given UTF-8 copies of the same texts: both then find the same matches, which the run
// checks by counting the lines of both (it fails when they differ). On these valid copies
// -U finds what -u finds, about three times faster (-u checks the rest of the line again at
// every match), so -U is the baseline. Both ignore case, as the window does by default. The
// batch runs as the window runs it (a stop flag, a progress report per file) with the
// window's worker count (DefaultBatchThreads; REGEX_BATCH_THREADS overrides it). The two
// sides take turns, three rounds each after a sync, and the best of each counts; besides the
// elapsed time, the processor time of each side is printed, which a busy machine changes far
// less.
//
// Per thread, the cost of one match in processor time: RegexObject::ForEachMatch (alone and
// with the batch's line building) against a bare PCRE2 JIT loop that only counts, over the
// same texts in memory.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/sample_text.h"
#include "common/timing.h"
#include "core/file_io.h"
#include "core/random.h"
#include "core/stop_flag.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "regex/regex_object.h"
#include "regex_assistant/batch.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;
constexpr std::size_t kFileBytes = 200u * 1024 * 1024 / kFiles;
// Files of the per-thread comparison (the first ones, half of each encoding).
constexpr std::size_t kPerThreadFiles = 200;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The inputs, made once per work folder; returns their paths and total size.
std::vector<fs::path> PrepareInputs(const fs::path& folder, std::size_t& total_bytes) {
  fs::create_directories(folder);
  const fs::path done = folder / ".complete";
  if (!fs::exists(done)) {
    Random random;
    random.Seed(11);
    for (int i = 0; i < kFiles; ++i) {
      // GBK takes two bytes for a character that UTF-8 takes three for.
      const bool gbk = i % 2 == 1;
      const std::string text = bench::SampleWebText(random, gbk ? kFileBytes * 3 / 2 : kFileBytes);
      std::string name = std::to_string(i);
      name.append(".txt");
      WriteFile(folder / name, gbk ? ToAnsiBytes(text) : text);
    }
    std::ofstream(done) << "ok";
  }
  std::vector<fs::path> inputs = ListFolderFiles(folder, "*.txt", false);
  total_bytes = 0;
  for (const fs::path& p : inputs) total_bytes += fs::file_size(p);
  return inputs;
}

// pcre2grep's inputs: each input as the batch decodes it, in UTF-8, made once.
std::vector<fs::path> PrepareUtf8Copies(const std::vector<fs::path>& inputs,
                                        const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path done = folder / ".complete";
  std::vector<fs::path> copies;
  for (const fs::path& input : inputs) copies.push_back(folder / input.filename());
  if (!fs::exists(done)) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      WriteFile(copies[i], DecodeText(inputs[i], CharsetCode::kDetect).text);
    }
    std::ofstream(done) << "ok";
  }
  return copies;
}

// Runs pcre2grep over all inputs with its output going to one file; false on failure.
bool RunPcre2grep(const std::string& pattern, const std::vector<fs::path>& inputs,
                  const fs::path& out) {
  std::vector<std::string> args = {"pcre2grep", "-U", "-i", "-o", "-h", "--", pattern};
  for (const fs::path& p : inputs) args.push_back(p.string());
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "wb", stdout)) _exit(127);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("pcre2grep", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 0: matches found, 1: none; anything else (2: an error, such as invalid UTF-8) a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

std::size_t CountLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::size_t lines = 0;
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    lines +=
        static_cast<std::size_t>(std::count(buffer.begin(), buffer.begin() + in.gcount(), '\n'));
  }
  return lines;
}

// The bare loop: PCRE2's own pattern, JIT, counting matches.
std::size_t BareCount(pcre2_code* code, pcre2_match_data* data, std::string_view text) {
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= text.size() && pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                                                 text.size(), start, 0, data, nullptr) >= 0) {
    ++count;
    start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  }
  return count;
}

// The batch as the window runs it: with a stop flag, and a progress report per file that
// takes a lock.
BatchSummary RunBatchAsTheWindowDoes(const std::vector<fs::path>& inputs,
                                     const BatchOptions& options) {
  StopFlag stop;
  std::mutex mutex;
  std::size_t last_number = 0;
  return RunBatch(inputs, options, &stop, [&](std::size_t number, std::size_t, const fs::path&) {
    std::lock_guard<std::mutex> lock(mutex);
    last_number = std::max(last_number, number);
  });
}

template <typename F>
double BestSeconds(F run) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    run();
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

// Processor time (user and system) of this process's threads, or of its waited-for children.
double ProcessorSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <typename F>
double BestThreadSeconds(F run) {
  return std::chrono::duration<double>(bench::LeastThreadTimeOf(5, run)).count();
}

// The best elapsed and the best processor time of the rounds of one side.
struct Cost {
  double wall = 1e30;
  double processor = 1e30;
};

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  using namespace brenvo;
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "regex-batch";
  std::size_t total = 0;
  const std::vector<fs::path> inputs = PrepareInputs(work / "inputs", total);
  const std::vector<fs::path> copies = PrepareUtf8Copies(inputs, work / "utf8-copies");
  std::size_t copies_total = 0;
  for (const fs::path& p : copies) copies_total += fs::file_size(p);
  const double mb = static_cast<double>(total) / (1 << 20);
  std::printf(
      "%zu files, %.1f MB (half UTF-8, half GBK); pcre2grep reads their UTF-8 copies, "
      "%.1f MB\n",
      inputs.size(), mb, static_cast<double>(copies_total) / (1 << 20));

  struct Workload {
    const char* name;
    std::string ours;
    std::string theirs;
  };
  const Workload workloads[] = {
      {"Chinese runs", "[\\u4e00-\\u9fa5]{2,}", "[\\x{4e00}-\\x{9fa5}]{2,}"},
      {"links", "href *= *['\"]*(\\S+)[\"']", "href *= *['\"]*(\\S+)[\"']"},
  };
  int threads = DefaultBatchThreads();
  if (const char* t = std::getenv("REGEX_BATCH_THREADS")) threads = std::max(1, std::atoi(t));
  const bool ours_only = std::getenv("REGEX_BATCH_OURS_ONLY") != nullptr;
  // What reading and decoding alone cost (no matching, no output), with the same workers:
  // the part of the batch that pcre2grep does not do.
  {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> chars{0};
    const double seconds = BestSeconds([&] {
      next = 0;
      std::vector<std::thread> pool;
      for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
          for (std::size_t i = next++; i < inputs.size(); i = next++) {
            chars += DecodeText(inputs[i], CharsetCode::kDetect).text.size();
          }
        });
      }
      for (std::thread& t : pool) t.join();
    });
    std::printf("%-13s read and decode alone %7.1f MB/s (%d threads)\n", "(reference)",
                mb / seconds, threads);
  }
  // The texts of the per-thread comparison, decoded once.
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < inputs.size() && i < kPerThreadFiles; ++i) {
    texts.push_back(DecodeText(inputs[i], CharsetCode::kDetect).text);
  }

  double ours_seconds = 0;
  double theirs_seconds = 0;
  double ours_processor = 0;
  double theirs_processor = 0;
  int compared = 0;
  const char* only = std::getenv("REGEX_BATCH_WORKLOAD");
  const fs::path theirs_out = work / "pcre2grep-out.txt";
  for (const Workload& w : workloads) {
    if (only != nullptr && std::string_view(only) != w.name) continue;
    BatchOptions options;
    options.pattern = w.ours;
    options.threads = threads;
    BatchSummary summary;
    Cost ours;
    Cost theirs;
    bool ok = true;
    for (int round = 0; round < 3; ++round) {
      // Each measurement starts with the page cache's dirty pages written out, so that the
      // write-back of a side's earlier output does not fall into the next measurement.
      ::sync();
      auto start = Clock::now();
      double processor = ProcessorSeconds(RUSAGE_SELF);
      summary = RunBatchAsTheWindowDoes(inputs, options);
      ours.wall = std::min(ours.wall, Seconds(Clock::now() - start));
      ours.processor = std::min(ours.processor, ProcessorSeconds(RUSAGE_SELF) - processor);
      if (ours_only) continue;
      // Each side replaces its earlier output; pcre2grep's is removed first, as the batch
      // removes its own (ext4 writes a file truncated and written again out at its close).
      fs::remove(theirs_out);
      ::sync();
      start = Clock::now();
      processor = ProcessorSeconds(RUSAGE_CHILDREN);
      ok &= RunPcre2grep(w.theirs, copies, theirs_out);
      theirs.wall = std::min(theirs.wall, Seconds(Clock::now() - start));
      theirs.processor = std::min(theirs.processor, ProcessorSeconds(RUSAGE_CHILDREN) - processor);
    }
    if (summary.files_written != inputs.size()) {
      std::fprintf(stderr, "%s: the batch wrote %zu of %zu files\n", w.name, summary.files_written,
                   inputs.size());
      return 1;
    }

    // Per thread: the matching alone, ours against the bare loop, over the same texts.
    std::size_t ours_matches = 0;
    std::size_t bare_matches = 0;
    RegexObject regex;
    StopFlag stop;
    regex.SetStopFlag(&stop);
    regex.Create(w.ours, options.flags.ignore_case, options.flags.multiline, options.flags.global);
    const double ours_per_thread = BestThreadSeconds([&] {
      ours_matches = 0;
      for (const std::string& text : texts) {
        ours_matches += static_cast<std::size_t>(regex.ForEachMatch(text, [](const MatchView&) {}));
      }
    });
    std::string out;
    const double lines_per_thread = BestThreadSeconds([&] {
      for (const std::string& text : texts) {
        out.clear();
        regex.ForEachMatch(text, [&out](const MatchView& m) { out.append(m.text).append("\r\n"); });
      }
    });
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(w.theirs.data()), w.theirs.size(),
                                     PCRE2_UTF | PCRE2_CASELESS, &error, &error_offset, nullptr);
    if (code == nullptr || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
      std::fprintf(stderr, "%s: the bare loop's pattern does not compile with JIT\n", w.name);
      return 1;
    }
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const double bare_per_thread = BestThreadSeconds([&] {
      bare_matches = 0;
      for (const std::string& text : texts) bare_matches += BareCount(code, data, text);
    });
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    if (ours_matches != bare_matches) {
      std::fprintf(stderr, "%s: per thread, ours finds %zu matches and the bare loop %zu\n", w.name,
                   ours_matches, bare_matches);
      return 1;
    }
    std::printf(
        "%-13s per thread (processor time), %zu matches in %zu files: ForEachMatch "
        "%.1f ns/match (%.1f with the batch's lines), bare PCRE2 JIT loop %.1f ns/match "
        "(ratio %.2f)\n",
        w.name, ours_matches, texts.size(), ours_per_thread * 1e9 / ours_matches,
        lines_per_thread * 1e9 / ours_matches, bare_per_thread * 1e9 / bare_matches,
        bare_per_thread / ours_per_thread);

    const double lines = static_cast<double>(summary.matches);
    if (ours_only) {
      std::printf(
          "%-13s regex-batch %7.1f MB/s (%zu lines, %d threads; processor %.2f s, "
          "%.1f ns/match)\n",
          w.name, mb / ours.wall, summary.matches, threads, ours.processor,
          ours.processor * 1e9 / lines);
      continue;
    }
    const std::size_t theirs_lines = CountLines(theirs_out);
    std::printf(
        "%-13s regex-batch %7.1f MB/s (%zu lines, %d threads)   pcre2grep %7.1f MB/s "
        "(%zu lines)\n",
        w.name, mb / ours.wall, summary.matches, threads, mb / theirs.wall, theirs_lines);
    std::printf(
        "%-13s processor time: regex-batch %.2f s (%.1f ns/match)   pcre2grep %.2f s "
        "(%.1f ns/match)\n",
        w.name, ours.processor, ours.processor * 1e9 / lines, theirs.processor,
        theirs.processor * 1e9 / lines);
    if (!ok || theirs_lines != summary.matches) {
      std::fprintf(stderr,
                   "%s: the two sides did not do the same work (pcre2grep ok=%d, %zu lines; "
                   "the batch %zu lines)\n",
                   w.name, ok, theirs_lines, summary.matches);
      return 1;
    }
    ours_seconds += ours.wall;
    theirs_seconds += theirs.wall;
    ours_processor += ours.processor;
    theirs_processor += theirs.processor;
    ++compared;
  }
  if (compared == 0) return 0;
  // Rates over the inputs' size: the same texts on both sides.
  const double ours_rate = compared * mb / ours_seconds;
  const double theirs_rate = compared * mb / theirs_seconds;
  // What the load of the machine does not change: the processor time each side spends.
  std::printf(
      "processor time over the workloads: regex-batch %.2f s, pcre2grep %.2f s "
      "(pcre2grep/ours %.2f)\n",
      ours_processor, theirs_processor, theirs_processor / ours_processor);
  std::printf("regex-batch: %.1f MB/s vs pcre2grep: %.1f MB/s ratio %.2f\n", ours_rate, theirs_rate,
              ours_rate / theirs_rate);
  return 0;
}
