#ifndef BRENVO_ENCODING_TEXT_FILE_H_
#define BRENVO_ENCODING_TEXT_FILE_H_

// A user's text file as every tool that rewrites or imports files reads it and writes it
// back, and the report of a run over many such files.
//
// Reading finds the encoding: a byte-order mark; else UTF-16 without a mark (text whose zero
// bytes are the high bytes of its ASCII characters); else valid UTF-8; else the system code
// page (GB18030). Plain ASCII and an empty file are what the tool's choice says. A file that is not
// text in the encoding found is refused with the reason, never read as garbage: zero bytes outside
// UTF-16 (or a zero character in it), bytes that do not decode, and UTF-8 with a few damaged bytes
// (that is damaged UTF-8, not GBK). Text read from a file encodes back to exactly the bytes it came
// from, so a tool that writes back keeps the mark, the line ends and every byte outside the text it
// changed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/result.h"
#include "encoding/text_encoding.h"

namespace brenvo {

// The encodings a tool's file choice offers. The choice decides only what detection cannot:
// an empty file, and a file without a mark when the choice is UTF-16LE.
enum class TextFileEncoding { kAnsi, kUtf8, kUtf16Le };

struct TextFileContent {
  std::string text;  // UTF-8
  CharsetCode read_as = CharsetCode::kAnsi;
  bool had_mark = false;
};

// How a tool that converts between encodings reads: besides the choice it may give the
// encoding (no detection), name the code page of files in no Unicode form, and let an HTML
// head that declares charset=utf-8 decide that the file is UTF-8.
struct TextFileReading {
  TextFileEncoding choice = TextFileEncoding::kAnsi;
  // kAnsi, kUtf8, kUtf16Le or kUtf16Be: the file is read in it, its own mark skipped when
  // there, and refused when it is not text in it.
  std::optional<CharsetCode> given;
  // An iconv charset name; empty (or a mainland name) is the system code page, GB18030.
  std::string_view ansi_charset;
  bool html_head = false;
};

// What kind of file a refused one is, for a tool that says more than the reason.
enum class TextFileFault { kNone, kBinary, kUndecodable };
struct TextFileRefusal {
  TextFileFault fault = TextFileFault::kNone;
  CharsetCode read_as = CharsetCode::kAnsi;  // the encoding the file was read in
};

// Files beyond this size are not text files anyone rewrites or imports (and reading one
// whole could exhaust memory).
inline constexpr std::uintmax_t kMaxTextFileBytes = std::uintmax_t{1} << 30;

// The text of a file's bytes, or why they are not text (a Chinese reason).
Result<TextFileContent> DecodeTextFile(std::string_view bytes, TextFileEncoding choice);
Result<TextFileContent> ReadTextFile(const std::filesystem::path& path, TextFileEncoding choice);
// The same for a tool that reads as `reading` says; `refusal`, when given, learns what a
// refused file is. A file read in another code page than the system's has kAnsi as its
// `read_as`: such a tool writes it in that code page itself (EncodeLike writes GB18030).
Result<TextFileContent> DecodeTextFile(std::string_view bytes, const TextFileReading& reading,
                                       TextFileRefusal* refusal = nullptr);

Result<TextFileContent> ReadTextFile(const std::filesystem::path& path,
                                     const TextFileReading& reading,
                                     TextFileRefusal* refusal = nullptr);

// Whether the text between the first "<head>" and the next "</head>" (letter case ignored)
// declares charset=utf-8 or charset="utf-8".
bool HeadDeclaresUtf8(std::string_view bytes);

// Whether `charset` is one of the mainland code page names, all read and written as
// GB18030 (byte-identical to GB2312 and GBK for every character they have).
bool IsMainlandCharset(std::string_view charset);

// The bytes of `text` in the encoding `like` was read in, with its mark when it had one.
std::string EncodeLike(std::string_view text, const TextFileContent& like);

// Why a write failed, and whether the cause ends a run (a full disk fails every file after).
struct WriteFailure {
  std::string reason;
  bool ends_run = false;
};

// Replaces `path` whole and atomically with `bytes`; nothing when written, else why not.
std::optional<WriteFailure> WriteFileBack(const std::filesystem::path& path, std::string_view bytes,
                                          FlushToDisk flush = FlushToDisk::kYes);

// A file a run left as it was, and why.
struct LeftFile {
  std::filesystem::path path;
  std::string reason;
  bool operator==(const LeftFile&) const = default;
};

// What a run over many files did.
struct FileRunReport {
  std::size_t done = 0;  // files read (and, where the run writes, written)
  std::vector<LeftFile> unreadable;
  std::vector<LeftFile> unwritable;
  bool stopped = false;  // the user stopped the run
  std::string ended_by;  // the cause that ended the run early ("磁盘空间不足"), or empty

  // Lists a write failure; one that ends the run sets `ended_by`.
  void NoteWriteFailure(const std::filesystem::path& path, const WriteFailure& failure);
  // The paths of the unreadable (or unwritable) files, in order.
  std::vector<std::filesystem::path> UnreadablePaths() const;
  std::vector<std::filesystem::path> UnwritablePaths() const;
};

// The message that ends a file run: `done_text`, then the files left alone grouped by their
// reason (each reason once, its files one a line), then the cause that ended the run early.
std::string FileRunMessage(std::string_view done_text, const FileRunReport& report);

}  // namespace brenvo

#endif  // BRENVO_ENCODING_TEXT_FILE_H_
