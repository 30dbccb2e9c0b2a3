// scripts/bench process: the article processor over 20,000 article files of about 4 KB
// (keywords into titles and bodies, sentences shuffled) into new names, against the
// file-system floor measured in the same run: read each file, write a new file of the same
// size, delete the old. Both start from articles on disk. Figures are files per second; best
// of two rounds each, taking turns.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "article_tools/article_files.h"
#include "article_tools/article_processor.h"
#include "common/sample_text.h"
#include "common/timing.h"
#include "core/file_io.h"
#include "core/random.h"
#include "encoding/text_encoding.h"

namespace brenvo {
namespace {

using bench::Clock;
constexpr int kFiles = 20000;
constexpr std::size_t kFileBytes = 4096;

std::vector<std::filesystem::path> MakeFiles(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Random random(11);
  std::vector<std::filesystem::path> files;
  files.reserve(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    const std::string bytes = ToAnsiBytes(bench::SampleArticleText(random, kFileBytes * 3 / 2));
    const auto path = dir / PathFromUtf8("文章" + std::to_string(i) + ".txt");
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(std::min(bytes.size(), kFileBytes)));
    files.push_back(path);
  }
  // The articles are on disk before the run, as a user's are: deleting a file whose blocks
  // were never written costs far less than deleting one on disk (on a file system that
  // discards freed blocks, much less), so an unflushed input would flatter the floor.
  ::sync();
  return files;
}

// Read, write a new file of the same size, delete the old.
void Floor(const std::vector<std::filesystem::path>& files) {
  for (const auto& file : files) {
    const std::string bytes = ReadFileBytes(file).value_or("");
    auto out = file;
    out.replace_filename("新" + file.filename().string());
    std::ofstream(out, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::remove(file);
  }
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  using namespace brenvo;
  const std::filesystem::path work = argc > 1 ? argv[1] : "bench-process-work";
  ProcessorSettings settings;
  settings.keywords = "关键词一\r\n关键词二\r\n关键词三\r\nkeyword";
  settings.title_insert = true;
  settings.body_insert = true;
  settings.body_min = 2;
  settings.body_max = 6;
  settings.shuffle_body = true;
  std::printf("%d articles of about %zu bytes: keywords into titles and bodies, sentences "
              "shuffled, written under new names\n",
              kFiles, kFileBytes);
  Clock::duration ours = Clock::duration::max();
  Clock::duration floor = Clock::duration::max();
  for (int round = 0; round < 2; ++round) {
    auto files = MakeFiles(work / "ours");
    auto processor = *ArticleProcessor::Prepare(settings, 5);
    StopFlag stop;
    auto start = Clock::now();
    const ArticleFileReport report = ProcessArticleFiles(files, work / "ours", *processor, stop);
    ours = std::min(ours, Clock::now() - start);
    if (report.processed != files.size()) {
      std::fprintf(stderr, "only %zu of %zu articles processed\n", report.processed, files.size());
      return 1;
    }
    files = MakeFiles(work / "floor");
    start = Clock::now();
    Floor(files);
    floor = std::min(floor, Clock::now() - start);
  }
  std::filesystem::remove_all(work / "ours");
  std::filesystem::remove_all(work / "floor");
  const double ours_rate = kFiles / std::chrono::duration<double>(ours).count();
  const double floor_rate = kFiles / std::chrono::duration<double>(floor).count();
  std::printf("process: %.0f articles/s vs file-system floor: %.0f files/s ratio %.2f\n",
              ours_rate, floor_rate, ours_rate / floor_rate);
  return 0;
}
