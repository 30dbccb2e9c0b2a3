// scripts/bench generate: the light workload of the expansion benchmark (4 KB of fixed text
// with 40 references to 40 elements of 10 blocks each), run end to end through the same
// GenerationRun as the "生成" button:
//   (a) 100,000 articles to the directory target, against the same files (names, number,
//       average size) written by a minimal loop (the file-system floor), three rounds in turns;
//   (b) 1,000,000 articles to the single-file target, against the expansion alone of the
//       same articles and, for the disk's share, the same bytes written by a minimal loop;
//       the run cannot be faster than the slower of the two.
// Resident memory is printed at 10% and at 100% of each run (the first round of (b)). Every
// measurement starts with the page cache's dirty pages written out.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generation/generation_run.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class NoGenerator : public ValueGenerator {
 public:
  std::string GenerateValue(const LoadedElement&, std::string_view, Random&) const override {
    return {};
  }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor seconds of the calling thread, and of the whole process.
double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

std::string Hanzi(Random& random, int min_chars, int max_chars) {
  std::string text;
  const auto n = random.Uniform(min_chars, max_chars);
  for (std::int64_t i = 0; i < n; ++i)
    AppendUtf8(text, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
  return text;
}

// "L1", "L2", ... (formatted plainly: GCC 12 warns falsely on short string concatenations).
std::string ElementName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "L%d", i);
  return name;
}

struct Workload {
  MemoryRecordList library;
  std::string template_text;
};

// The light workload of bench/expand, with a first line of three references as the title.
Workload Light() {
  Workload w;
  Random maker(2);
  for (int e = 0; e < 40; ++e) {
    std::string content;
    for (int b = 0; b < 10; ++b) {
      content += Hanzi(maker, 10, 30);
      content += "\r\n";
    }
    // CR LF between blocks, natural random calls.
    const ElementSettings settings = {"\r\n", "", "", "", "1", "", "", "", "", "", "", ""};
    LibraryRecord record;
    record.name = ElementName(e + 1);
    record.content = std::move(content);
    record.settings = FormatSettings(settings);
    w.library.Add(std::move(record));
  }
  Random fixed(3);
  w.template_text = "【L1】【L2】【L3】\r\n";
  for (int i = 0; i < 40; ++i) {
    std::string piece;
    while (piece.size() < 4096 / 40) {
      piece += Hanzi(fixed, 5, 5);
      piece += "，";
    }
    w.template_text += piece;
    w.template_text += ElementTag(ElementName(i + 1));
  }
  return w;
}

class MemoryObserver : public RunObserver {
 public:
  MemoryObserver(const char* name, std::int64_t total) : name_(name), total_(total) {}
  void Message(std::string_view text) override {
    std::printf("%s: message %.*s\n", name_ != nullptr ? name_ : "run",
                static_cast<int>(text.size()), text.data());
  }
  void Progress(const RunProgress& progress) override {
    if (name_ != nullptr && !at_10_ && progress.attempt * 10 >= total_) {
      at_10_ = true;
      std::printf("%s: resident at 10%% (%lld articles): %ld KB\n", name_,
                  static_cast<long long>(progress.attempt), ResidentKb());
    }
  }

 private:
  const char* name_;
  std::int64_t total_;
  bool at_10_ = false;
};

RunResult RunTo(const Workload& w, OutputKind target, const std::string& path, std::int64_t n,
                const char* name) {
  GenerationRequest request;
  request.settings.target = target;
  request.settings.path = path;
  request.settings.upper_limit = n;
  request.templates = {w.template_text};
  request.libraries = {&w.library};
  request.seed = 7;
  NoGenerator generator;
  StopFlag stop;
  GenerationRun run(generator, stop);
  MemoryObserver observer(name, n);
  const RunResult result = run.Run(request, observer);
  if (name != nullptr) std::printf("%s: resident at 100%%: %ld KB\n", name, ResidentKb());
  return result;
}

// Seconds a minimal loop takes to write `bytes` bytes to a new file at `path`.
double WriteBytes(const fs::path& path, std::uintmax_t bytes) {
  const std::string block(1 << 20, 'x');
  const auto start = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  for (std::uintmax_t done = 0; done < bytes; done += block.size()) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uintmax_t>(block.size(), bytes - done));
    std::fwrite(block.data(), 1, n, f);
  }
  std::fclose(f);
  return Seconds(Clock::now() - start);
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  using namespace brenvo;
  const fs::path work = argc > 1 ? argv[1] : fs::temp_directory_path() / "bench-generate";
  const Workload w = Light();
  const std::int64_t kFiles = 100000;
  const std::int64_t kLines = 1000000;

  // A second argument runs one part alone, for profiling: "single" (b), "directory" (a).
  const std::string part = argc > 2 ? argv[2] : "";
  fs::create_directories(work);
  if (part != "directory") {
    // (b) single file against expansion alone. The three measurements take turns, three
    // rounds, and the best of each counts: a neighbour's burst on a shared machine (or the
    // page cache's state) then weighs on neither side alone. Each starts with no dirty pages.
    const fs::path single = work / "single.txt";
    double best_expand = 1e9;
    double best_run = 1e9;
    double best_write = 1e9;
    std::size_t expand_bytes = 0;
    std::uintmax_t single_bytes = 0;
    std::int64_t single_count = 0;
    for (int round = 1; round <= 3; ++round) {
      ::sync();
      double expand_seconds = 0;
      {
        NoGenerator generator;
        Random random(7);
        StopFlag stop;
        ExpansionEngine engine({&w.library}, generator, random, stop);
        engine.Prepare({w.template_text}, {});
        expand_bytes = 0;
        const auto start = Clock::now();
        for (std::int64_t i = 0; i < kLines; ++i) expand_bytes += engine.ExpandArticle().size();
        expand_seconds = Seconds(Clock::now() - start);
      }
      ::sync();
      const auto run_start = Clock::now();
      const RunResult lines = RunTo(w, OutputKind::kSingleFile, single.string(), kLines,
                                    round == 1 ? "single file" : nullptr);
      const double run_seconds = Seconds(Clock::now() - run_start);
      single_count = lines.count;
      single_bytes = fs::file_size(single);
      fs::remove(single);
      // The disk's share: the same number of bytes written by a minimal loop.
      ::sync();
      const double write_seconds = WriteBytes(single, single_bytes);
      fs::remove(single);
      std::printf(
          "single file, round %d: expansion alone %.2f s, the run %.2f s, writing its "
          "bytes alone %.2f s\n",
          round, expand_seconds, run_seconds, write_seconds);
      best_expand = std::min(best_expand, expand_seconds);
      best_run = std::min(best_run, run_seconds);
      best_write = std::min(best_write, write_seconds);
    }
    const double run_rate = single_count / best_run;
    const double expand_rate = kLines / best_expand;
    const double bound = kLines / std::max(best_expand, best_write);
    std::printf(
        "single file: %lld articles, %.2f GB (GB18030) in %.2f s: %.0f articles/s; expansion "
        "alone: %.0f articles/s (%.2f GB UTF-8); ratio %.2f\n",
        static_cast<long long>(single_count), static_cast<double>(single_bytes) / 1e9, best_run,
        run_rate, expand_rate, expand_bytes / 1e9, run_rate / expand_rate);
    std::printf(
        "single file: writing the same bytes alone takes %.2f s (%.0f MB/s); the slower of the "
        "run's two parts allows at most %.0f articles/s; the run reaches %.2f of that\n",
        best_write, static_cast<double>(single_bytes) / 1e6 / best_write, bound, run_rate / bound);
  }

  if (part == "single") return 0;

  // (a) directory against the file-system floor, in turns as in (b): three rounds of the
  // run and of the minimal loop, each after a sync, and the best of each counts. The floor
  // writes files of the average size of the run's articles before it.
  const fs::path ours = work / "directory";
  const fs::path floor = work / "floor";
  std::string ours_path = ours.string();
  ours_path += '/';
  double best_dir = 1e9;
  double best_floor = 1e9;
  std::int64_t dir_count = 0;
  std::size_t article_size = 0;
  for (int round = 1; round <= 3; ++round) {
    fs::remove_all(ours);
    fs::remove_all(floor);
    ::sync();
    const auto dir_start = Clock::now();
    const double run_thread_start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process_start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const RunResult files =
        RunTo(w, OutputKind::kDirectory, ours_path, kFiles, round == 1 ? "directory" : nullptr);
    const double dir_seconds = Seconds(Clock::now() - dir_start);
    // Where the run's time goes: its own thread expands, derives titles and encodes; the
    // writer's threads make the files.
    const double run_thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - run_thread_start;
    const double writers = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process_start - run_thread;
    std::uintmax_t bytes = 0;
    // The floor writes files of the same names: long Chinese names cost the file system more
    // than short numbers.
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(ours)) {
      bytes += entry.file_size();
      names.push_back(entry.path().filename());
    }
    if (files.count <= 0) {
      std::fprintf(stderr, "directory: the run wrote no article\n");
      return 1;
    }
    dir_count = files.count;
    article_size = static_cast<std::size_t>(bytes / static_cast<std::uintmax_t>(files.count));
    const std::string article(article_size, 'x');
    fs::remove_all(ours);

    fs::create_directories(floor);
    ::sync();
    const auto floor_start = Clock::now();
    const double floor_cpu_start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (const fs::path& name : names) {
      std::FILE* f = std::fopen((floor / name).c_str(), "wb");
      if (f == nullptr) return 1;
      std::fwrite(article.data(), 1, article.size(), f);
      std::fclose(f);
    }
    const double floor_seconds = Seconds(Clock::now() - floor_start);
    const double floor_cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - floor_cpu_start;
    fs::remove_all(floor);
    std::printf(
        "directory, round %d: the run %.2f s (processor: its own thread %.2f s, the writer's "
        "threads %.2f s), the file-system floor %.2f s (processor %.2f s)\n",
        round, dir_seconds, run_thread, writers, floor_seconds, floor_cpu);
    best_dir = std::min(best_dir, dir_seconds);
    best_floor = std::min(best_floor, floor_seconds);
  }
  std::printf("directory: %lld files of %zu bytes on average; best of three rounds each\n",
              static_cast<long long>(dir_count), article_size);
  std::printf("generate: %.0f articles/s vs file-system floor: %.0f files/s ratio %.2f\n",
              dir_count / best_dir, dir_count / best_floor,
              (dir_count / best_dir) / (dir_count / best_floor));
  return 0;
}
