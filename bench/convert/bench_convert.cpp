// scripts/bench convert: 500 generated files of Chinese web text (500 MB in all; GBK, UTF-8
// with and without a mark) converted to UTF-8 into "转换结果", encodings detected, against the
// iconv command run once per file from the encoding the file is known to have, in the same
// run on the same files. Figures are MB of input per second; best of three rounds each,
// the two taking turns.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/sample_text.h"
#include "common/timing.h"
#include "core/file_io.h"
#include "core/random.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "encoding_converter/batch_conversion.h"

extern char** environ;

namespace brenvo {
namespace {

using bench::Clock;
constexpr int kFiles = 500;
constexpr std::size_t kFileBytes = 1u << 20;

struct SourceFile {
  std::filesystem::path path;
  const char* iconv_from;
  std::size_t bytes;
};

std::vector<SourceFile> MakeFiles(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Random random;
  random.Seed(9);
  std::vector<SourceFile> files;
  for (int i = 0; i < kFiles; ++i) {
    // GBK takes two bytes where UTF-8 takes three: more text makes files of the same size.
    const std::string text =
        bench::SampleArticleText(random, i % 3 == 0 ? kFileBytes * 3 / 2 : kFileBytes);
    std::string bytes;
    const char* from = "UTF-8";
    switch (i % 3) {
      case 0:
        bytes = ToAnsiBytes(text);
        from = "GB18030";
        break;
      case 1:
        bytes = "\xEF\xBB\xBF" + text;
        break;
      default:
        bytes = text;
        break;
    }
    const auto path = dir / ("file" + std::to_string(i) + ".txt");
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files.push_back({path, from, bytes.size()});
  }
  return files;
}

bool RunIconv(const SourceFile& file, const std::filesystem::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string from = file.iconv_from;
  std::string to = "UTF-8";
  std::string input = file.path.string();
  std::string f = "-f";
  std::string t = "-t";
  std::string name = "iconv";
  char* argv[] = {name.data(), f.data(), from.data(), t.data(), to.data(), input.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, "iconv", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  using namespace brenvo;
  KeepFileBuffersForReuse();  // as the programs do
  const std::filesystem::path work = argc > 1 ? argv[1] : "bench-convert-work";
  const std::filesystem::path source_dir = work / "files";
  const std::vector<SourceFile> files = MakeFiles(source_dir);
  std::size_t total_bytes = 0;
  std::vector<std::filesystem::path> paths;
  for (const SourceFile& file : files) {
    total_bytes += file.bytes;
    paths.push_back(file.path);
  }
  std::printf("%d files, %.1f MB (GBK, UTF-8 with and without mark) to UTF-8\n", kFiles,
              static_cast<double>(total_bytes) / (1 << 20));

  ConversionOptions options;
  options.input = InputChoice::kDetect;
  options.output = OutputChoice::kUtf8;
  const std::filesystem::path iconv_dir = work / "iconv";
  Clock::duration ours = Clock::duration::max();
  Clock::duration theirs = Clock::duration::max();
  // Rounds alternate between the two so that both meet the same load of the machine.
  for (int round = 0; round < 3; ++round) {
    std::filesystem::remove_all(source_dir / PathFromUtf8(kResultFolderName));
    StopFlag stop;
    auto start = Clock::now();
    const BatchReport report = ConvertFiles(paths, options, true, stop);
    ours = std::min(ours, Clock::now() - start);
    if (report.written != paths.size()) {
      std::fprintf(stderr, "only %zu of %zu files converted\n", report.written, paths.size());
      return 1;
    }

    std::filesystem::remove_all(iconv_dir);
    std::filesystem::create_directories(iconv_dir);
    start = Clock::now();
    for (const SourceFile& file : files) {
      if (!RunIconv(file, iconv_dir / file.path.filename())) {
        std::fprintf(stderr, "iconv failed on %s\n", file.path.c_str());
        return 1;
      }
    }
    theirs = std::min(theirs, Clock::now() - start);
  }

  // The same text comes out of both (ours adds the mark to every file; iconv keeps the
  // mark of those that had one).
  std::size_t differing = 0;
  for (const SourceFile& file : files) {
    std::string a =
        ReadFileBytes(source_dir / PathFromUtf8(kResultFolderName) / file.path.filename())
            .value_or("");
    std::string b = ReadFileBytes(iconv_dir / file.path.filename()).value_or("");
    if (a.rfind("\xEF\xBB\xBF", 0) == 0) a.erase(0, 3);
    if (b.rfind("\xEF\xBB\xBF", 0) == 0) b.erase(0, 3);
    if (a != b) ++differing;
  }
  std::printf("outputs differing from iconv's: %zu\n", differing);
  std::filesystem::remove_all(source_dir);
  std::filesystem::remove_all(iconv_dir);

  const double ours_rate = bench::MegabytesPerSecond(total_bytes, ours);
  const double theirs_rate = bench::MegabytesPerSecond(total_bytes, theirs);
  std::printf("convert: %.1f MB/s vs iconv: %.1f MB/s ratio %.2f\n", ours_rate, theirs_rate,
              ours_rate / theirs_rate);
  return differing == 0 ? 0 : 1;
}
