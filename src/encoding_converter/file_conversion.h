#ifndef BRENVO_ENCODING_CONVERTER_FILE_CONVERSION_H_
#define BRENVO_ENCODING_CONVERTER_FILE_CONVERSION_H_

// One file's bytes read in a given or detected encoding, optionally changed in script, and
// written in a chosen encoding. A file is converted whole or not at all: bytes that are not
// text, that do not decode in the encoding they are read in, or text that the output
// encoding cannot hold give a problem instead of output, so nothing is ever half-converted.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "encoding/script_conversion.h"

namespace brenvo {

// The encodings a text file can be in. Numbers are the choices' numbers.
enum class FileEncoding : int {
  kAnsi = 1,  // the region's code page (GB18030 for the mainland)
  kUtf8 = 2,
  kUtf16Le = 3,  // "Unicode"
  kUtf16Be = 4,  // "Unicode big endian"
};

// "自动识别" is 0; the others read as the FileEncoding of the same number.
enum class InputChoice : int { kDetect = 0, kAnsi = 1, kUtf8 = 2, kUtf16Le = 3, kUtf16Be = 4 };
// "保留原来" is 0: the encoding the file was read in, byte-order mark or not as it was.
enum class OutputChoice : int { kKeep = 0, kAnsi = 1, kUtf8 = 2, kUtf16Le = 3, kUtf16Be = 4 };

// The items of the ANSI region list and the charsets they name. ANSI files are read and
// written in the selected region's charset.
struct AnsiRegion {
  std::string_view item_text;
  std::string_view charset;
};
inline constexpr std::array<AnsiRegion, 7> kAnsiRegions = {{
    {"GB2312(中国大陆)6763个汉字", "GB2312"},
    {"GBK(中国大陆)21003个汉字", "GBK"},
    {"GB18030(中国大陆)76556个汉字", "GB18030"},
    {"Big5(中国台湾)", "BIG5"},
    {"Big5_hkscs(中国香港)", "BIG5-HKSCS"},
    {"JIS(日本) - 待测试", "JIS"},
    {"KSC(韩国) - 待测试", "KSC"},
}};
// Selected on the very first start: the mainland code page that Windows calls ANSI.
inline constexpr int kDefaultAnsiRegion = 1;

struct ConversionOptions {
  InputChoice input = InputChoice::kDetect;
  OutputChoice output = OutputChoice::kKeep;
  // None keeps the characters as they are. Big5 is an encoding, so its side of a mode acts
  // where a file is ANSI: modes 5 and 6 read an ANSI file as Big5, modes 3 and 4 write ANSI
  // output as Big5; a file read or written as UTF-8 or Unicode only has its characters
  // changed (mode 3 to traditional, 5 to simplified, 4 and 6 not at all).
  std::optional<ScriptMode> script;
  int ansi_region = kDefaultAnsiRegion;  // index into kAnsiRegions; out of range is the default
};

// Why a file was left as it was.
enum class FileProblem : int {
  kNone = 0,
  kUnreadable,   // could not be opened or read
  kEmpty,        // no text (an empty file, or nothing but a byte-order mark)
  kTooLarge,     // larger than kMaxFileBytes
  kBinary,       // zero bytes in a file that is not UTF-16, or a zero character
  kUndecodable,  // invalid in the encoding it is read in
  kUnencodable,  // holds characters that the output encoding lacks
  kUnwritable,   // the converted file could not be written
};

// Files beyond this size are not text files anyone converts, and reading them whole could
// exhaust memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

struct ConvertedFile {
  FileProblem problem = FileProblem::kNone;
  FileEncoding read_as = FileEncoding::kAnsi;  // detected or given
  FileEncoding written_as = FileEncoding::kAnsi;
  std::string bytes;  // the new content when problem is kNone
};

// Reads `bytes` as the options say, applies the script mode and encodes the result.
ConvertedFile ConvertFileBytes(std::string_view bytes, const ConversionOptions& options);

// The main program's built-in converter, by (source, target) among ANSI (GB18030), UTF-8
// and Unicode: ANSI to ANSI keeps the bytes; a UTF-8 or Unicode source loses its mark first
// and the same encoding is written back without one; every other pair decodes strictly and
// writes UTF-8 with EF BB BF, Unicode with FF FE, ANSI without a mark. With no source or no
// target the bytes come back unchanged.
ConvertedFile ConvertByTable(std::string_view bytes, std::optional<FileEncoding> source,
                             std::optional<FileEncoding> target);

// The encoding that "自动识别" finds, by the one text-file reader: a byte-order mark; else a
// head section declaring charset=utf-8; else UTF-16 without a mark; else UTF-8 when the
// bytes are valid UTF-8 and not plain ASCII, or damaged UTF-8; else ANSI.
FileEncoding DetectFileEncoding(std::string_view bytes);

// The charset name of a region index (the default region's for an index out of range).
std::string_view AnsiRegionCharset(int region_index);

// Names for messages: "ANSI(GBK)", "UTF-8", "Unicode", "Unicode big endian".
std::string FileEncodingName(FileEncoding encoding, int region_index);

}  // namespace brenvo

#endif  // BRENVO_ENCODING_CONVERTER_FILE_CONVERSION_H_
