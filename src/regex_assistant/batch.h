#ifndef BRENVO_REGEX_ASSISTANT_BATCH_H_
#define BRENVO_REGEX_ASSISTANT_BATCH_H_

// Applying the extraction or the replacement to many files. Outputs go to a subfolder
// beside the inputs ("批量提取结果" or "批量替换结果") under the inputs' own names, so the
// inputs are never changed. An extraction is written as system code page text without a mark;
// a replaced text in its input's own encoding, with the input's mark when it had one. A file
// that is not text (binary, undecodable bytes) is left alone and listed with the reason.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/text_encoding.h"
#include "encoding/text_file.h"
#include "regex_assistant/preview.h"

namespace brenvo {

class StopFlag;

enum class BatchKind { kExtract, kReplace };

inline constexpr std::string_view kExtractOutputFolder = "批量提取结果";
inline constexpr std::string_view kReplaceOutputFolder = "批量替换结果";

// The folder of the first input followed by the kind's output folder name.
std::filesystem::path BatchOutputFolder(const std::filesystem::path& first_input, BatchKind kind);

// The files directly in `folder` (no subfolders) that the filter admits, sorted by name.
// Plain listing: "*.ext" compares the extension without regard to case; any other filter
// becomes an unanchored, case-insensitive wildcard pattern ("a*.txt" admits "ba.txt.bak");
// empty, "*" and "*.*" admit every file. Whole-name listing (Ctrl held): the filter must
// match the whole name with * and ? (case ignored); empty admits every file.
std::vector<std::filesystem::path> ListFolderFiles(const std::filesystem::path& folder,
                                                   std::string_view filter, bool whole_name);

struct BatchOptions {
  BatchKind kind = BatchKind::kExtract;
  std::string pattern;
  RegexFlags flags;
  std::string column_template;  // extraction: the line of each match; empty means "#0"
  std::string replacement;      // replacement
  // Input encoding of a replacement; an extraction always detects it.
  CharsetCode replace_input_code = CharsetCode::kDetect;
  // Files processed at once; outputs are independent of the order.
  int threads = 1;
};

struct BatchSummary {
  std::filesystem::path output_folder;
  std::size_t files_total = 0;
  std::size_t files_written = 0;
  std::size_t matches = 0;           // extraction: lines written; replacement: replacements made
  std::vector<LeftFile> unreadable;  // inputs not read as text, with the reason
  std::vector<std::filesystem::path> unwritable;  // outputs that could not be written
  std::vector<std::filesystem::path> cut_off;     // files where backtracking was cut off
  bool output_folder_failed = false;
  PatternProblem problem;  // an invalid pattern processes nothing
  bool stopped = false;
};

// Files processed at once by the window's batch runs: two per core, so that reading and
// writing one file overlaps matching another, and at most four, since each holds a whole
// file and its output in memory.
int DefaultBatchThreads();

// Called as each file is started: its 1-based number, the count and the input. May be
// called from several worker threads.
using BatchProgress =
    std::function<void(std::size_t number, std::size_t total, const std::filesystem::path& input)>;

// Processes the inputs in order (several at once with `threads` above 1) until done or
// `stop` is set. A file stopped midway keeps the lines found so far; later files are left.
// An unreadable input is reported and gets no output, so an earlier good output stays.
BatchSummary RunBatch(const std::vector<std::filesystem::path>& inputs, const BatchOptions& options,
                      const StopFlag* stop, const BatchProgress& progress);

// The caption shown while a file is processed: "总 n 个文件，正处理第 i 个文件：name".
std::string BatchProgressCaption(std::size_t number, std::size_t total,
                                 const std::filesystem::path& input);

// The completion question, naming the output folder.
std::string BatchDoneQuestion(BatchKind kind, const std::filesystem::path& output_folder);

// Lines about what went wrong (inputs not read, grouped by their reason, each reason once;
// unwritable outputs; cut-off files); empty when nothing did.
std::string BatchProblemReport(const BatchSummary& summary);

}  // namespace brenvo

#endif  // BRENVO_REGEX_ASSISTANT_BATCH_H_
