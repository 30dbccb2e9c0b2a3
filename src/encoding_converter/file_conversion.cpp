#include "encoding_converter/file_conversion.h"

#include <cstring>

#include "core/utf8.h"
#include "encoding/gb18030.h"
#include "encoding/text_encoding.h"
#include "encoding/unicode_forms.h"

namespace brenvo {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
// The Big5 code page of the script modes that read or write Big5.
constexpr std::string_view kBig5CodePage = "CP950";

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

bool HasZeroByte(std::string_view bytes) {
  return std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
}

bool IsPlainAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The mainland names all read and write as GB18030: byte-identical to GB2312 and GBK for
// every character they have, and it loses none of the others.
bool IsMainlandCharset(std::string_view charset) {
  return charset == "GB2312" || charset == "GBK" || charset == "GB18030";
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of `needle` (lower case) in `hay` from `from` on, ignoring ASCII letter case.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  const std::size_t last = hay.size() - needle.size();
  for (std::size_t i = from; i <= last; ++i) {
    const void* hit = std::memchr(hay.data() + i, needle[0], last - i + 1);
    if (hit == nullptr) return std::string_view::npos;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
    std::size_t k = 1;
    while (k < needle.size() && AsciiLower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

std::optional<std::string> DecodeAnsi(std::string_view bytes, std::string_view charset) {
  if (IsMainlandCharset(charset)) {
    std::string text = DecodeGb18030(bytes);
    // The table decoder marks bad bytes with U+FFFD; only a file that really holds that
    // character (rare) needs the strict decoder to tell the two apart.
    if (text.find(kReplacementUtf8) == std::string::npos) return text;
    return ConvertCharset(bytes, "GB18030", "UTF-8");
  }
  return ConvertCharset(bytes, charset, "UTF-8");
}

std::optional<std::string> EncodeAnsi(std::string_view text, std::string_view charset) {
  if (IsMainlandCharset(charset)) return EncodeGb18030(text);
  return ConvertCharset(text, "UTF-8", charset);
}

struct DecodedFile {
  FileProblem problem = FileProblem::kNone;
  FileEncoding encoding = FileEncoding::kAnsi;
  bool had_mark = false;
  // UTF-8 input is its own text: `text` views the input bytes and `owned` stays empty, which
  // spares a copy of every UTF-8 file.
  std::string owned;
  std::string_view text;
};

// The encoding that detection finds, and whether it has already checked the bytes as UTF-8.
struct Detection {
  FileEncoding encoding;
  bool valid_utf8;
};

Detection Detect(std::string_view bytes) {
  if (StartsWith(bytes, kUtf8Mark)) return {FileEncoding::kUtf8, false};
  if (StartsWith(bytes, kUtf16LeMark)) return {FileEncoding::kUtf16Le, false};
  if (StartsWith(bytes, kUtf16BeMark)) return {FileEncoding::kUtf16Be, false};
  if (HeadDeclaresUtf8(bytes)) return {FileEncoding::kUtf8, false};
  // GBK text with Chinese characters is almost never valid UTF-8, while UTF-8 read as GBK
  // is always garbage; plain ASCII stays ANSI so that keeping the encoding changes nothing.
  if (!IsPlainAscii(bytes) && IsValidUtf8(bytes)) return {FileEncoding::kUtf8, true};
  return {FileEncoding::kAnsi, false};
}

DecodedFile Decode(std::string_view bytes, const ConversionOptions& options) {
  DecodedFile file;
  bool utf8_checked = false;
  switch (options.input) {
    case InputChoice::kAnsi:
      file.encoding = FileEncoding::kAnsi;
      break;
    case InputChoice::kUtf8:
      file.encoding = FileEncoding::kUtf8;
      break;
    case InputChoice::kUtf16Le:
      file.encoding = FileEncoding::kUtf16Le;
      break;
    case InputChoice::kUtf16Be:
      file.encoding = FileEncoding::kUtf16Be;
      break;
    default: {
      const Detection detection = Detect(bytes);
      file.encoding = detection.encoding;
      utf8_checked = detection.valid_utf8;
      break;
    }
  }

  std::string_view rest = bytes;
  // A mark is skipped only when it is there: a file said to be UTF-16 that has none would
  // otherwise lose its first character.
  const std::string_view mark = file.encoding == FileEncoding::kUtf8      ? kUtf8Mark
                                : file.encoding == FileEncoding::kUtf16Le ? kUtf16LeMark
                                : file.encoding == FileEncoding::kUtf16Be ? kUtf16BeMark
                                                                          : std::string_view();
  if (!mark.empty() && StartsWith(rest, mark)) {
    rest.remove_prefix(mark.size());
    file.had_mark = true;
  }
  if (rest.empty()) {
    file.problem = FileProblem::kEmpty;
    return file;
  }

  std::optional<std::string> text;
  switch (file.encoding) {
    case FileEncoding::kUtf16Le:
    case FileEncoding::kUtf16Be:
      text = Utf16BytesToUtf8Strict(rest, file.encoding == FileEncoding::kUtf16Be);
      if (text && HasZeroByte(*text)) {
        file.problem = FileProblem::kBinary;
        return file;
      }
      break;
    case FileEncoding::kUtf8:
      if (HasZeroByte(rest)) {
        file.problem = FileProblem::kBinary;
        return file;
      }
      if (!utf8_checked && !IsValidUtf8(rest)) {
        file.problem = FileProblem::kUndecodable;
        return file;
      }
      file.text = rest;
      return file;
    case FileEncoding::kAnsi: {
      if (HasZeroByte(rest)) {
        file.problem = FileProblem::kBinary;
        return file;
      }
      // The modes that start from Big5 read an ANSI file as the Big5 code page.
      const bool big5_source = options.script == ScriptMode::kBig5ToSimplified ||
                               options.script == ScriptMode::kBig5ToTraditional;
      text = DecodeAnsi(rest, big5_source ? kBig5CodePage : AnsiRegionCharset(options.ansi_region));
      break;
    }
  }
  if (!text) {
    file.problem = FileProblem::kUndecodable;
    return file;
  }
  file.owned = std::move(*text);
  file.text = file.owned;
  return file;
}

// The characters after the script mode. The Big5 side of modes 3 to 6 is an encoding, not
// a change of characters: it is applied when the file is read or written as ANSI.
void ApplyScript(DecodedFile& file, const std::optional<ScriptMode>& script) {
  if (!script) return;
  switch (*script) {
    case ScriptMode::kSimplifiedToTraditional:
    case ScriptMode::kSimplifiedToBig5:
      file.owned = ToTraditional(file.text);
      break;
    case ScriptMode::kTraditionalToSimplified:
    case ScriptMode::kBig5ToSimplified:
      file.owned = ToSimplified(file.text);
      break;
    case ScriptMode::kTraditionalToBig5:
    case ScriptMode::kBig5ToTraditional:
      return;
  }
  file.text = file.owned;
}

}  // namespace

std::string_view AnsiRegionCharset(int region_index) {
  if (region_index < 0 || region_index >= static_cast<int>(kAnsiRegions.size())) {
    region_index = kDefaultAnsiRegion;
  }
  return kAnsiRegions[static_cast<std::size_t>(region_index)].charset;
}

std::string FileEncodingName(FileEncoding encoding, int region_index) {
  switch (encoding) {
    case FileEncoding::kUtf8:
      return "UTF-8";
    case FileEncoding::kUtf16Le:
      return "Unicode";
    case FileEncoding::kUtf16Be:
      return "Unicode big endian";
    case FileEncoding::kAnsi:
      break;
  }
  return "ANSI(" + std::string(AnsiRegionCharset(region_index)) + ")";
}

bool HeadDeclaresUtf8(std::string_view bytes) {
  const std::size_t open = FindNoCase(bytes, "<head>", 0);
  if (open == std::string_view::npos) return false;
  const std::size_t start = open + 6;
  const std::size_t close = FindNoCase(bytes, "</head>", start);
  if (close == std::string_view::npos) return false;
  const std::string_view head = bytes.substr(start, close - start);
  return FindNoCase(head, "charset=utf-8", 0) != std::string_view::npos ||
         FindNoCase(head, "charset=\"utf-8\"", 0) != std::string_view::npos;
}

FileEncoding DetectFileEncoding(std::string_view bytes) { return Detect(bytes).encoding; }

ConvertedFile ConvertFileBytes(std::string_view bytes, const ConversionOptions& options) {
  ConvertedFile result;
  DecodedFile file = Decode(bytes, options);
  result.read_as = file.encoding;
  if (file.problem != FileProblem::kNone) {
    result.problem = file.problem;
    return result;
  }
  ApplyScript(file, options.script);
  const std::string_view text = file.text;

  const bool keep = options.output == OutputChoice::kKeep;
  result.written_as = keep ? file.encoding : static_cast<FileEncoding>(options.output);
  // Keeping the encoding keeps the file's own choice of mark; a chosen encoding gets one.
  const bool mark = keep ? file.had_mark : true;
  std::string& out = result.bytes;
  switch (result.written_as) {
    case FileEncoding::kAnsi: {
      const bool big5_target = options.script == ScriptMode::kSimplifiedToBig5 ||
                               options.script == ScriptMode::kTraditionalToBig5;
      std::optional<std::string> encoded =
          EncodeAnsi(text, big5_target ? kBig5CodePage : AnsiRegionCharset(options.ansi_region));
      if (!encoded) {
        result.problem = FileProblem::kUnencodable;
        return result;
      }
      out = std::move(*encoded);
      break;
    }
    case FileEncoding::kUtf8:
      out.reserve(text.size() + kUtf8Mark.size());
      if (mark) out.append(kUtf8Mark);
      out.append(text);
      break;
    case FileEncoding::kUtf16Le:
    case FileEncoding::kUtf16Be: {
      const bool big_endian = result.written_as == FileEncoding::kUtf16Be;
      out.reserve(text.size() * 2 + 2);
      if (mark) out.append(big_endian ? kUtf16BeMark : kUtf16LeMark);
      AppendUtf16Bytes(out, text, big_endian);
      break;
    }
  }
  return result;
}

ConvertedFile ConvertByTable(std::string_view bytes, std::optional<FileEncoding> source,
                             std::optional<FileEncoding> target) {
  ConvertedFile result;
  if (!source || !target) {
    result.bytes.assign(bytes);
    return result;
  }
  result.read_as = *source;
  result.written_as = *target;
  if (*source == FileEncoding::kAnsi && *target == FileEncoding::kAnsi) {
    result.bytes.assign(bytes);
    return result;
  }
  ConversionOptions options;
  options.input = static_cast<InputChoice>(*source);
  options.output = static_cast<OutputChoice>(*target);
  options.ansi_region = 2;  // GB18030, the system code page
  if (*source == *target) {
    // The same encoding again: the file only loses its mark.
    options.output = OutputChoice::kKeep;
    DecodedFile file = Decode(bytes, options);
    if (file.problem == FileProblem::kEmpty) {
      result.bytes.clear();
      return result;
    }
    if (file.problem != FileProblem::kNone) {
      result.problem = file.problem;
      return result;
    }
    const std::string_view mark = *source == FileEncoding::kUtf8 ? kUtf8Mark : kUtf16LeMark;
    result.bytes.assign(StartsWith(bytes, mark) ? bytes.substr(mark.size()) : bytes);
    return result;
  }
  return ConvertFileBytes(bytes, options);
}

}  // namespace brenvo
