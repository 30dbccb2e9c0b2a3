// scripts/bench import: 100,000 text files of about 2 KB (half GBK, half UTF-8) imported as
// elements into a new library, the processing chain off; the baseline is reading and decoding
// the same files alone, in the same run, with the page cache warm for both. Then the library
// is exported to a new Access database and read back into another new library.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/sample_text.h"
#include "common/timing.h"
#include "core/file_io.h"
#include "core/random.h"
#include "encoding/text_encoding.h"
#include "exchange/access_exchange.h"
#include "exchange/text_exchange.h"
#include "library/library_store.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using bench::Clock;

constexpr int kFiles = 100000;
constexpr std::size_t kFileBytes = 2048;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The files, written once and kept for later runs.
std::vector<fs::path> MakeFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  files.reserve(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "文章%06d.txt", i);
    files.push_back(folder / PathFromUtf8(name));
  }
  const fs::path done = folder / "complete";
  if (fs::exists(done)) return files;
  fs::create_directories(folder);
  Random random(17);
  for (int i = 0; i < kFiles; ++i) {
    const std::string text = bench::SampleArticleText(random, kFileBytes);
    std::ofstream(files[i], std::ios::binary) << (i % 2 == 0 ? ToAnsiBytes(text) : text);
  }
  std::ofstream(done) << "ok";
  return files;
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  using namespace brenvo;
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::current_path();
  const std::vector<fs::path> files = MakeFiles(work / "files");

  // Reading and decoding alone (twice; the first run warms the page cache).
  std::size_t bytes = 0;
  const auto read_time = bench::BestOf(2, [&] {
    bytes = 0;
    for (const fs::path& file : files) {
      if (const Result<std::string> text = ReadImportedFile(file, false)) bytes += text->size();
    }
  });

  const fs::path libraries = work / "libraries";
  fs::remove_all(libraries);
  LibraryStore store;
  store.SetDirectory(libraries);
  store.CreateLibrary("导入", kElementDeclaration);
  TextImportOptions options;
  options.element_settings = "\r\n┊?┊假┊?┊假┊?┊。┊?┊0┊?┊假┊?┊假┊?┊假┊?┊3┊?┊5┊?┊|┊?┊假";
  Random random;
  StopFlag stop;
  ExchangeOutcome imported;
  const auto start = Clock::now();
  const auto cpu_start = bench::ThreadTime();
  imported = ImportTextFiles(store, "导入", files, options, nullptr, random, stop);
  const auto import_time = Clock::now() - start;
  const auto import_cpu = bench::ThreadTime() - cpu_start;
  if (imported.count != files.size() || !imported.error.empty()) {
    std::fprintf(stderr, "import failed: %zu of %zu, %s\n", imported.count, files.size(),
                 imported.error.c_str());
    return 1;
  }

  const fs::path mdb = work / "导出.mdb";
  auto export_start = Clock::now();
  const ExchangeOutcome exported = ExportAccess(store, "导入", mdb, AccessExportOptions(), stop);
  const auto export_time = Clock::now() - export_start;
  store.CreateLibrary("回读", kElementDeclaration);
  AccessImportOptions back;
  back.table = "Brenvo";
  back.title_reference = "#2";
  back.content_reference = "#3";
  const auto back_start = Clock::now();
  const ExchangeOutcome read_back = ImportAccess(mdb, store, "回读", back, stop);
  const auto back_time = Clock::now() - back_start;
  if (exported.count != files.size() || read_back.count != files.size()) {
    std::fprintf(stderr, "mdb round trip failed: %zu out, %zu back; %s %s\n", exported.count,
                 read_back.count, exported.error.c_str(), read_back.error.c_str());
    return 1;
  }

  const double read_rate = kFiles / Seconds(read_time);
  const double import_rate = kFiles / Seconds(import_time);
  std::printf("files: %d, %.1f MB of text after decoding\n", kFiles, bytes / 1048576.0);
  std::printf("read and decode alone: %.2f s\n", Seconds(read_time));
  std::printf("import into a new library: %.2f s (%.2f s of processor time)\n",
              Seconds(import_time), Seconds(import_cpu));
  std::printf("mdb export: %.0f rows/s (%.2f s, %.1f MB file)\n", kFiles / Seconds(export_time),
              Seconds(export_time), fs::file_size(mdb) / 1048576.0);
  std::printf("mdb import: %.0f rows/s (%.2f s)\n", kFiles / Seconds(back_time),
              Seconds(back_time));
  std::printf("import: %.0f files/s vs reading alone: %.0f files/s ratio %.2f\n", import_rate,
              read_rate, import_rate / read_rate);
  return 0;
}
