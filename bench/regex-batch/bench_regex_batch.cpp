// scripts/bench regex-batch: batch extraction (read, detect the encoding, decode, match,
// format one line per match, write GBK) over 2,000 generated files of 200 MB in all, half
// UTF-8 and half GBK, with a Chinese-run pattern and a link pattern. Compared in the same run
// with pcre2grep -o doing the same extractions over the same files into one output file.
// pcre2grep needs -U (UTF with invalid code units allowed) rather than -u to go through the
// GBK files at all; it finds no Chinese in them, so it does less work than we do there.
// Both ignore case, as the window does by default. The batch uses the worker count the
// window uses (DefaultBatchThreads; REGEX_BATCH_THREADS overrides it).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/sample_text.h"
#include "core/file_io.h"
#include "core/random.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "regex_assistant/batch.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;
constexpr std::size_t kFileBytes = 200u * 1024 * 1024 / kFiles;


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
      const std::string bytes = gbk ? ToAnsiBytes(text) : text;
      std::string name = std::to_string(i);
      name.append(".txt");
      std::ofstream out(folder / name, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::ofstream(done) << "ok";
  }
  std::vector<fs::path> inputs = ListFolderFiles(folder, "*.txt", false);
  total_bytes = 0;
  for (const fs::path& p : inputs) total_bytes += fs::file_size(p);
  return inputs;
}

// Runs pcre2grep over all inputs with its output going to one file; false on failure.
bool RunPcre2grep(const std::string& pattern, const std::vector<fs::path>& inputs, const fs::path& out) {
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
  // 0: matches found, 1: none; anything else is a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

template <typename F>
double BestSeconds(F run) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  using namespace brenvo;
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "regex-batch";
  std::size_t total = 0;
  const std::vector<fs::path> inputs = PrepareInputs(work / "inputs", total);
  const double mb = static_cast<double>(total) / (1 << 20);
  std::printf("%zu files, %.1f MB (half UTF-8, half GBK)\n", inputs.size(), mb);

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
    std::printf("%-13s read and decode alone %7.1f MB/s (%d threads)\n", "(reference)", mb / seconds,
                threads);
  }
  double ours_seconds = 0;
  double theirs_seconds = 0;
  const char* only = std::getenv("REGEX_BATCH_WORKLOAD");
  for (const Workload& w : workloads) {
    if (only != nullptr && std::string_view(only) != w.name) continue;
    BatchOptions options;
    options.pattern = w.ours;
    options.threads = threads;
    BatchSummary summary;
    const double ours = BestSeconds([&] { summary = RunBatch(inputs, options, nullptr, nullptr); });
    bool ok = true;
    if (std::getenv("REGEX_BATCH_OURS_ONLY") != nullptr) {
      std::printf("%-13s regex-batch %7.1f MB/s\n", w.name, mb / ours);
      continue;
    }
    const double theirs = BestSeconds([&] { ok &= RunPcre2grep(w.theirs, inputs, work / "pcre2grep-out.txt"); });
    if (!ok || summary.files_written != inputs.size()) {
      std::fprintf(stderr, "%s: a run failed (pcre2grep ok=%d, files written %zu)\n", w.name, ok,
                   summary.files_written);
      return 1;
    }
    std::printf("%-13s regex-batch %7.1f MB/s (%zu lines, %d threads)   pcre2grep %7.1f MB/s (%ju bytes out)\n",
                w.name, mb / ours, summary.matches, threads, mb / theirs,
                static_cast<std::uintmax_t>(fs::file_size(work / "pcre2grep-out.txt")));
    ours_seconds += ours;
    theirs_seconds += theirs;
  }
  const double ours_rate = 2 * mb / ours_seconds;
  const double theirs_rate = 2 * mb / theirs_seconds;
  std::printf("regex-batch: %.1f MB/s vs pcre2grep: %.1f MB/s ratio %.2f\n", ours_rate, theirs_rate,
              ours_rate / theirs_rate);
  return 0;
}
