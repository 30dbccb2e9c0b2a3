#ifndef BRENVO_TEXT_TOOLS_TEXT_FILES_H_
#define BRENVO_TEXT_TOOLS_TEXT_FILES_H_

// Text files as the text tools read and write them, and the report of a run over many
// files. A file is read in the encoding the user chose, but a byte-order mark always wins
// and a file that is not valid in the chosen encoding is not taken as garbage: ANSI text that
// is valid UTF-8 reads as UTF-8, "UTF-8" that is not valid reads as ANSI. A file written back
// keeps the encoding (and the mark) it was read in, and is replaced whole and atomically.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "encoding/text_encoding.h"

namespace brenvo {

// The encodings a tool's file choice offers.
enum class TextFileEncoding { kAnsi, kUtf8, kUtf16Le };

struct TextFileContent {
  std::string text;  // UTF-8
  CharsetCode read_as = CharsetCode::kAnsi;
  bool had_mark = false;
};

// Files beyond this size are not text files anyone filters or counts (and reading one whole
// could exhaust memory).
inline constexpr std::uintmax_t kMaxTextFileBytes = std::uintmax_t{1} << 30;

// Nothing when the file cannot be read, is larger than kMaxTextFileBytes, or is not text (a
// zero byte in a file that is not UTF-16).
std::optional<TextFileContent> DecodeTextFile(std::string_view bytes, TextFileEncoding choice);
std::optional<TextFileContent> ReadTextFile(const std::filesystem::path& path,
                                            TextFileEncoding choice);

// The bytes of `text` in the encoding `like` was read in, with its mark when it had one.
std::string EncodeLike(std::string_view text, const TextFileContent& like);

// What a run over many files did.
struct FileRunReport {
  std::size_t done = 0;  // files read (and, where the run writes, written)
  std::vector<std::filesystem::path> unreadable;
  std::vector<std::filesystem::path> unwritable;
  bool stopped = false;
};

// The message that ends a file run: `done_text` and then the files that could not be read or
// written, one a line (nothing more when there are none).
std::string FileRunMessage(std::string_view done_text, const FileRunReport& report);

// Called before each file of a run with its number (from 1) and the count of files.
using FileProgress = std::function<void(std::size_t number, std::size_t total)>;

// The workers of a run over many files: reading and decoding dominate, and the files are
// independent.
int FileRunThreads();

// Calls `each(i)` once for every i below `count`, on `threads` workers taking the next file
// as they finish one, until `stop` is set. `progress` is called (one call at a time, numbers
// rising) as each file is taken. Returns whether every file was handed out.
bool ForEachFile(std::size_t count, int threads, const StopFlag& stop,
                 const FileProgress& progress, const std::function<void(std::size_t)>& each);

}  // namespace brenvo

#endif  // BRENVO_TEXT_TOOLS_TEXT_FILES_H_
