// scripts/bench text-tools: the three long runs of the text tools against their plain
// baselines, each pair in the same run, taking turns, the best of three rounds counting.
//  - The containing-word filter keeping the lines that hold one word, over 2,000 generated
//    files (200 MB, half GBK and half UTF-8, lines of Chinese text), each file's result
//    written to the output folder as the window does; against GNU grep -F (LC_ALL=C) over
//    UTF-8 copies of the same texts into one output file. grep reads no GBK, so it gets no
//    decoding to do; the runs check that both keep the same number of lines.
//  - The text counter counting five items over the same files; against
//    grep -o -F -e ... | wc -l over the UTF-8 copies (the totals must agree).
//  - The cross combiner writing every combination of four lists of 100 words (10^8 phrases)
//    to a file; against a plain nested loop writing the same bytes (sizes must agree).
// The figures are megabytes of input (or output) per second; the last line is the filter's.
// "scripts/bench text-tools filter" runs the filter alone.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/timing.h"
#include "core/file_filter.h"
#include "core/random.h"
#include "core/stop_flag.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "text_tools/list_tools.h"
#include "text_tools/phrase_combiners.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;
constexpr std::size_t kFileBytes = 200u * 1024 * 1024 / kFiles;
constexpr int kRounds = 3;
const std::string kWord = "网站";
const std::vector<std::string> kCountItems = {"网站", "中国", "我们", "的", "。"};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Lines of 10 to 60 characters drawn from 3,000 common characters, with the items of the
// runs now and then.
std::string ChineseLines(Random& random, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  const std::string_view extras[] = {"网站", "中国", "我们", "的", "。", "，"};
  while (text.size() < bytes) {
    const auto chars = random.IntBetween(10, 60);
    for (std::int64_t c = 0; c < chars; ++c) {
      if (random.Below(25) == 0) {
        text += extras[random.Below(6)];
      } else {
        AppendUtf8(text, static_cast<char32_t>(0x4E00 + random.Below(3000)));
      }
    }
    text += "\r\n";
  }
  return text;
}

std::vector<fs::path> PrepareInputs(const fs::path& folder, const fs::path& utf8_folder,
                                    std::vector<fs::path>& utf8_copies, std::size_t& total) {
  fs::create_directories(folder);
  fs::create_directories(utf8_folder);
  if (!fs::exists(folder / ".complete")) {
    Random random(17);
    for (int i = 0; i < kFiles; ++i) {
      const bool gbk = i % 2 == 1;
      const std::string text = ChineseLines(random, gbk ? kFileBytes * 3 / 2 : kFileBytes);
      const std::string name = std::to_string(i) + ".txt";
      WriteFile(folder / name, gbk ? ToAnsiBytes(text) : text);
      WriteFile(utf8_folder / name, text);
    }
    std::ofstream(folder / ".complete") << "ok";
  }
  std::vector<fs::path> inputs = ListMatchingFiles(folder, "*.txt");
  total = 0;
  utf8_copies.clear();
  for (const fs::path& p : inputs) {
    total += fs::file_size(p);
    utf8_copies.push_back(utf8_folder / p.filename());
  }
  return inputs;
}

// Runs a shell command line; its exit status.
int Shell(const std::string& command) {
  std::fflush(stdout);
  return std::system(command.c_str());
}

std::string FileList(const std::vector<fs::path>& files) {
  std::string list;
  for (const fs::path& p : files) list += " '" + p.string() + "'";
  return list;
}

std::size_t CountLines(const fs::path& folder_or_file) {
  std::size_t lines = 0;
  auto count = [&lines](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    if (all.empty()) return;
    lines += static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1;
    if (all.back() == '\n') --lines;
  };
  if (fs::is_directory(folder_or_file)) {
    for (const auto& entry : fs::directory_iterator(folder_or_file)) count(entry.path());
  } else {
    count(folder_or_file);
  }
  return lines;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Pair {
  Clock::duration ours = Clock::duration::max();
  Clock::duration baseline = Clock::duration::max();
};

void Report(const char* what, const char* baseline, std::size_t bytes, const Pair& pair) {
  const double ours = bench::MegabytesPerSecond(bytes, pair.ours);
  const double theirs = bench::MegabytesPerSecond(bytes, pair.baseline);
  std::printf("%s: %.1f MB/s (%.3f s) vs %s: %.1f MB/s (%.3f s) ratio %.2f\n", what, ours,
              Seconds(pair.ours), baseline, theirs, Seconds(pair.baseline), ours / theirs);
}

int Run(const fs::path& work, std::string_view only) {
  std::size_t total = 0;
  std::vector<fs::path> utf8_copies;
  const std::vector<fs::path> inputs =
      PrepareInputs(work / "inputs", work / "utf8", utf8_copies, total);
  std::printf("%zu files, %.1f MB (half GBK, half UTF-8)\n", inputs.size(),
              static_cast<double>(total) / (1 << 20));
  const fs::path out_folder = work / "filtered";
  const fs::path grep_out = work / "grep.out";
  const std::string files = FileList(utf8_copies);
  StopFlag stop;

  // --- The filter ---
  Pair filter;
  std::size_t our_lines = 0, grep_lines = 0;
  for (int round = 0; round < kRounds; ++round) {
    Shell("sync");
    fs::remove_all(out_folder);
    FilterFilesOptions options;
    options.filter.word = kWord;
    options.output_folder = out_folder;
    auto start = Clock::now();
    const auto report = FilterFiles(inputs, options, stop);
    filter.ours = std::min(filter.ours, Clock::now() - start);
    if (!report.ok() || report->done != inputs.size()) {
      std::fprintf(stderr, "the filter failed\n");
      return 1;
    }
    start = Clock::now();
    const int status = Shell("LC_ALL=C grep -h -F '" + kWord + "'" + files + " > '" +
                             grep_out.string() + "'");
    filter.baseline = std::min(filter.baseline, Clock::now() - start);
    if (status != 0) {
      std::fprintf(stderr, "grep failed\n");
      return 1;
    }
  }
  our_lines = CountLines(out_folder);
  grep_lines = CountLines(grep_out);
  if (our_lines != grep_lines) {
    std::fprintf(stderr, "the filter kept %zu lines, grep %zu\n", our_lines, grep_lines);
    return 1;
  }
  std::printf("filter: %zu lines kept\n", our_lines);

  if (only == "filter") {
    Report("text-tools", "grep -F", total, filter);
    return 0;
  }

  // --- The counter ---
  Pair counter;
  std::uint64_t our_total = 0;
  std::uint64_t grep_total = 0;
  std::string grep_items;
  for (const std::string& item : kCountItems) grep_items += " -e '" + item + "'";
  const fs::path count_out = work / "count.out";
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    const CountRun run = CountInFiles(inputs, kCountItems, false, TextFileEncoding::kAnsi, stop);
    counter.ours = std::min(counter.ours, Clock::now() - start);
    our_total = run.total;
    start = Clock::now();
    Shell("LC_ALL=C grep -h -o -F" + grep_items + files + " | wc -l > '" + count_out.string() +
          "'");
    counter.baseline = std::min(counter.baseline, Clock::now() - start);
    grep_total = std::stoull(ReadAll(count_out));
  }
  if (our_total != grep_total) {
    std::fprintf(stderr, "the counter found %llu, grep %llu\n",
                 static_cast<unsigned long long>(our_total),
                 static_cast<unsigned long long>(grep_total));
    return 1;
  }
  std::printf("counter: %llu occurrences of %zu items\n",
              static_cast<unsigned long long>(our_total), kCountItems.size());

  // --- The cross combiner ---
  CrossOptions cross;
  std::vector<std::string> words[4];
  Random word_random(5);
  for (int list = 0; list < 4; ++list) {
    for (int w = 0; w < 100; ++w) {
      std::string word;
      const auto chars = word_random.IntBetween(1, 3);
      for (std::int64_t c = 0; c < chars; ++c) {
        AppendUtf8(word, static_cast<char32_t>(0x4E00 + word_random.Below(3000)));
      }
      words[list].push_back(word);
      cross.lists[static_cast<std::size_t>(list)] += word + "\r\n";
    }
  }
  const fs::path ours_file = work / "cross.txt";
  const fs::path plain_file = work / "plain.txt";
  Pair combiner;
  for (int round = 0; round < 2; ++round) {
    auto start = Clock::now();
    {
      std::FILE* file = std::fopen(ours_file.c_str(), "wb");
      Random random(1);
      CrossCombine(cross, random, stop, [file](std::string_view piece) {
        return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
      });
      std::fclose(file);
    }
    combiner.ours = std::min(combiner.ours, Clock::now() - start);
    start = Clock::now();
    {
      std::FILE* file = std::fopen(plain_file.c_str(), "wb");
      std::string buffer;
      buffer.reserve((1 << 20) + 256);
      for (const auto& a : words[0]) {
        for (const auto& b : words[1]) {
          for (const auto& c : words[2]) {
            for (const auto& d : words[3]) {
              buffer += a;
              buffer += b;
              buffer += c;
              buffer += d;
              buffer += "\r\n";
            }
            if (buffer.size() >= (1 << 20)) {
              std::fwrite(buffer.data(), 1, buffer.size(), file);
              buffer.clear();
            }
          }
        }
      }
      std::fwrite(buffer.data(), 1, buffer.size(), file);
      std::fclose(file);
    }
    combiner.baseline = std::min(combiner.baseline, Clock::now() - start);
  }
  const std::size_t cross_bytes = fs::file_size(ours_file);
  if (cross_bytes != fs::file_size(plain_file)) {
    std::fprintf(stderr, "the combiner wrote %zu bytes, the plain loop %zu\n", cross_bytes,
                 static_cast<std::size_t>(fs::file_size(plain_file)));
    return 1;
  }
  fs::remove(ours_file);
  fs::remove(plain_file);

  Report("cross combiner (10^8 phrases)", "plain nested loop", cross_bytes, combiner);
  Report("text counter (5 items)", "grep -o -F | wc -l", total, counter);
  Report("text-tools", "grep -F", total, filter);
  return 0;
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_text-tools WORK_DIR [filter]\n");
    return 2;
  }
  return brenvo::Run(argv[1], argc > 2 ? argv[2] : "");
}
