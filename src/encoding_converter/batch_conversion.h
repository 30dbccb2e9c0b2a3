#ifndef BRENVO_ENCODING_CONVERTER_BATCH_CONVERSION_H_
#define BRENVO_ENCODING_CONVERTER_BATCH_CONVERSION_H_

// A run of the converter over a list of files: each is converted whole and written into the
// subfolder "转换结果" beside the first file, or over itself. A file is only ever replaced by
// a complete, flushed new version (written beside it, then renamed over it), so a failure,
// a stop or a killed process leaves every file either as it was or fully converted.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "encoding_converter/file_conversion.h"

namespace brenvo {

// The subfolder that receives the converted files.
inline constexpr std::string_view kResultFolderName = "转换结果";

struct SkippedFile {
  std::filesystem::path file;
  FileProblem problem = FileProblem::kNone;
  FileEncoding encoding = FileEncoding::kAnsi;  // the one it was read in or was to be written in
};

struct BatchReport {
  std::size_t total = 0;    // files given
  std::size_t visited = 0;  // files taken in hand before the run ended (N, or fewer after a stop)
  std::size_t written = 0;  // files converted and written
  double elapsed_ms = 0;
  std::filesystem::path output_folder;  // "<folder>/转换结果/" or "<folder>/"
  bool output_folder_failed = false;    // "转换结果" could not be created: nothing was done
  std::vector<SkippedFile> skipped;     // every visited file left as it was, in order
  int ansi_region = kDefaultAnsiRegion;
};

// Called before each file with its number (from 1) and the count.
using BatchProgress = std::function<void(std::size_t number, std::size_t total)>;

// Converts `files` in order, checking `stop` before each. With `into_result_folder` the
// results go to the first file's folder + "/转换结果/" (created when missing) under their own
// names; otherwise each file is replaced (a file whose bytes would not change is left
// untouched).
BatchReport ConvertFiles(const std::vector<std::filesystem::path>& files,
                         const ConversionOptions& options, bool into_result_folder,
                         const StopFlag& stop, const BatchProgress& progress = {});

// The main program's built-in converter: every file converted by ConvertByTable and
// written back over itself, with the same safety.
BatchReport ConvertFilesByTable(const std::vector<std::filesystem::path>& files,
                                std::optional<FileEncoding> source,
                                std::optional<FileEncoding> target, const StopFlag& stop,
                                const BatchProgress& progress = {});

// The folder a run writes into, as the summary names it (with a trailing separator).
std::filesystem::path OutputFolderFor(const std::filesystem::path& first_file,
                                      bool into_result_folder);

// Milliseconds with two decimals in the largest unit reached: "12.00 毫秒", "1.50 秒",
// "2.00 分", "时", "天", "月" (30 days), "年" (12 months).
std::string FormatElapsed(double milliseconds);

// The message shown at the end of a run: counts, times, the output folder, then every file
// left as it was and why.
std::string BatchSummaryMessage(const BatchReport& report);

// The message at the end of a built-in converter run: "批量转码完成！" and the files left
// as they were.
std::string TableSummaryMessage(const BatchReport& report);

// Why a file was left as it was, in words.
std::string DescribeProblem(const SkippedFile& skipped, int ansi_region);

// Lets the process keep freed buffers of up to 32 MB for the next file instead of returning
// them to the system and faulting fresh pages in for every file, which costs a batch of
// megabyte files a good part of its time. Called once by the programs that run batches.
void KeepFileBuffersForReuse();

// The title of that message.
inline constexpr std::string_view kBatchDoneTitle = "Brenvo处理完成啦";

}  // namespace brenvo

#endif  // BRENVO_ENCODING_CONVERTER_BATCH_CONVERSION_H_
