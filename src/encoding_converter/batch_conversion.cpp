#include "encoding_converter/batch_conversion.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <system_error>

#include "core/atomic_file.h"
#include "core/file_io.h"

namespace brenvo {
namespace {

// The summary lists at most this many files; a run over thousands of bad files would
// otherwise give a message taller than the screen.
constexpr std::size_t kListedSkips = 30;

std::string FormatFixed(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

std::string FileNameText(const std::filesystem::path& path) { return PathToUtf8(path.filename()); }

// A file of the result folder: written beside and renamed, so that a stop or a kill never
// leaves a cut-off result, but not flushed to disk one by one as a replaced original is (the
// original stays where it was, and the flush would cost most of the run's time).
bool WriteResultFile(const std::filesystem::path& path, std::string_view bytes) {
  return ReplaceFileAtomically(path, bytes, FlushToDisk::kNo);
}

}  // namespace

std::filesystem::path OutputFolderFor(const std::filesystem::path& first_file,
                                      bool into_result_folder) {
  std::filesystem::path folder = first_file.parent_path();
  if (folder.empty()) folder = ".";
  if (into_result_folder) folder /= PathFromUtf8(kResultFolderName);
  return folder / "";
}

namespace {

using FileConverter = std::function<ConvertedFile(std::string_view bytes)>;

struct PreparedFile {
  std::optional<std::string> original;
  ConvertedFile converted;
};

BatchReport RunBatch(const std::vector<std::filesystem::path>& files, const FileConverter& convert,
                     bool into_result_folder, const StopFlag& stop, const BatchProgress& progress) {
  BatchReport report;
  report.total = files.size();
  if (files.empty()) return report;
  const auto start = std::chrono::steady_clock::now();
  report.output_folder = OutputFolderFor(files.front(), into_result_folder);
  if (into_result_folder) {
    std::error_code error;
    std::filesystem::create_directories(report.output_folder, error);
    if (!std::filesystem::is_directory(report.output_folder, error)) {
      report.output_folder_failed = true;
      return report;
    }
  }

  // The next file is read and converted while the current one is written: a run takes about
  // as long as the slower of the two rather than their sum. Only the writes are the run's
  // visible steps, in order, so a stop still ends it after the file in hand, and a prepared
  // file that the stop leaves behind is simply dropped.
  auto prepare = [&files, &convert](std::size_t i) {
    PreparedFile prepared;
    std::error_code size_error;
    const auto size = std::filesystem::file_size(files[i], size_error);
    if (!size_error && size > kMaxFileBytes) {
      prepared.converted.problem = FileProblem::kTooLarge;
      return prepared;
    }
    prepared.original = ReadFileBytes(files[i]);
    if (!prepared.original) {
      prepared.converted.problem = FileProblem::kUnreadable;
      return prepared;
    }
    prepared.converted = convert(*prepared.original);
    return prepared;
  };
  std::future<PreparedFile> next = std::async(std::launch::async, prepare, 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (stop.IsSet()) break;
    if (progress) progress(i + 1, files.size());
    ++report.visited;
    const std::filesystem::path& file = files[i];
    auto skip = [&](FileProblem problem, FileEncoding encoding) {
      report.skipped.push_back(SkippedFile{file, problem, encoding});
    };
    PreparedFile prepared = next.get();
    if (i + 1 < files.size()) next = std::async(std::launch::async, prepare, i + 1);
    const ConvertedFile& converted = prepared.converted;
    if (converted.problem != FileProblem::kNone) {
      const FileProblem problem = converted.problem;
      const bool unread = problem == FileProblem::kTooLarge || problem == FileProblem::kUnreadable;
      skip(problem, problem == FileProblem::kUnencodable ? converted.written_as
                    : unread                             ? FileEncoding::kAnsi
                                                         : converted.read_as);
      continue;
    }
    if (into_result_folder) {
      if (!WriteResultFile(report.output_folder / file.filename(), converted.bytes)) {
        skip(FileProblem::kUnwritable, converted.written_as);
        continue;
      }
    } else if (converted.bytes != *prepared.original &&
               !ReplaceFileAtomically(file, converted.bytes)) {
      skip(FileProblem::kUnwritable, converted.written_as);
      continue;
    }
    ++report.written;
  }
  report.elapsed_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return report;
}

}  // namespace

BatchReport ConvertFiles(const std::vector<std::filesystem::path>& files,
                         const ConversionOptions& options, bool into_result_folder,
                         const StopFlag& stop, const BatchProgress& progress) {
  BatchReport report = RunBatch(
      files, [&options](std::string_view bytes) { return ConvertFileBytes(bytes, options); },
      into_result_folder, stop, progress);
  report.ansi_region = options.ansi_region;
  return report;
}

BatchReport ConvertFilesByTable(const std::vector<std::filesystem::path>& files,
                                std::optional<FileEncoding> source,
                                std::optional<FileEncoding> target, const StopFlag& stop,
                                const BatchProgress& progress) {
  BatchReport report = RunBatch(
      files, [&](std::string_view bytes) { return ConvertByTable(bytes, source, target); },
      /*into_result_folder=*/false, stop, progress);
  report.ansi_region = 2;
  return report;
}

void KeepFileBuffersForReuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

std::string FormatElapsed(double milliseconds) {
  struct Unit {
    double size;  // in the unit before
    const char* name;
  };
  static constexpr Unit kUnits[] = {{1000, " 秒"}, {60, " 分"}, {60, " 时"},
                                    {24, " 天"},   {30, " 月"}, {12, " 年"}};
  double value = milliseconds;
  const char* name = " 毫秒";
  for (const Unit& unit : kUnits) {
    if (value < unit.size) break;
    value /= unit.size;
    name = unit.name;
  }
  return FormatFixed(value) + name;
}

std::string DescribeProblem(const SkippedFile& skipped, int ansi_region) {
  const std::string encoding = FileEncodingName(skipped.encoding, ansi_region);
  switch (skipped.problem) {
    case FileProblem::kUnreadable:
      return "无法读取";
    case FileProblem::kEmpty:
      return "没有文字内容，未写出";
    case FileProblem::kTooLarge:
      return "文件太大（超过 1 GB），不是要转换的文本文件";
    case FileProblem::kBinary:
      return "不是文本文件（含有零字节）；如是没有 BOM 标记的 Unicode 文件，请选择输入编码";
    case FileProblem::kUndecodable:
      return "不是有效的 " + encoding + " 文本，请选择正确的输入编码";
    case FileProblem::kUnencodable:
      return "含有 " + encoding + " 无法表示的字符，请选择其他输出编码";
    case FileProblem::kUnwritable:
      return "无法写入转换结果";
    case FileProblem::kNone:
      break;
  }
  return std::string();
}

namespace {

void AppendSkipped(const BatchReport& report, std::string& message) {
  if (report.skipped.empty()) return;
  message +=
      "\n\n其中 " + std::to_string(report.skipped.size()) + " 个文件未转换，原文件保持不变：";
  for (std::size_t i = 0; i < report.skipped.size() && i < kListedSkips; ++i) {
    const SkippedFile& skipped = report.skipped[i];
    message.append("\n").append(FileNameText(skipped.file)).append("：");
    message.append(DescribeProblem(skipped, report.ansi_region));
  }
  if (report.skipped.size() > kListedSkips) {
    message += "\n……另有 " + std::to_string(report.skipped.size() - kListedSkips) + " 个";
  }
}

}  // namespace

std::string TableSummaryMessage(const BatchReport& report) {
  std::string message = "批量转码完成！";
  AppendSkipped(report, message);
  return message;
}

std::string BatchSummaryMessage(const BatchReport& report) {
  if (report.output_folder_failed) {
    return "无法创建保存目录：" + PathToUtf8(report.output_folder) + "\n\n没有转换任何文件。";
  }
  const double average =
      report.visited == 0 ? 0 : report.elapsed_ms / static_cast<double>(report.visited);
  // "已转换" counts what was converted: the files listed below as left alone are not among
  // them, nor those a stop left untouched.
  std::string message = "转换完成，总 " + std::to_string(report.total) + " 个文件,已转换 " +
                        std::to_string(report.written) + " 个,";
  if (report.visited < report.total) {
    message += "已停止，未处理 " + std::to_string(report.total - report.visited) + " 个,";
  }
  message += "总耗时 " + FormatElapsed(report.elapsed_ms) + ",平均耗时 " + FormatElapsed(average) +
             "\n\n转换后的文件保存目录：" + PathToUtf8(report.output_folder);
  AppendSkipped(report, message);
  return message;
}

}  // namespace brenvo
