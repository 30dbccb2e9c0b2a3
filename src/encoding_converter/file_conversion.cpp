#include "encoding_converter/file_conversion.h"

#include "core/utf8.h"
#include "encoding/gb18030.h"
#include "encoding/text_encoding.h"
#include "encoding/text_file.h"
#include "encoding/unicode_forms.h"

namespace brenvo {
namespace {

// The Big5 code page of the script modes that read or write Big5.
constexpr std::string_view kBig5CodePage = "CP950";

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

std::optional<std::string> EncodeAnsi(std::string_view text, std::string_view charset) {
  if (IsMainlandCharset(charset)) return EncodeGb18030(text);
  return ConvertCharset(text, "UTF-8", charset);
}

struct DecodedFile {
  FileProblem problem = FileProblem::kNone;
  FileEncoding encoding = FileEncoding::kAnsi;
  bool had_mark = false;
  std::string text;
};

FileEncoding EncodingOf(CharsetCode code) {
  switch (code) {
    case CharsetCode::kUtf8:
      return FileEncoding::kUtf8;
    case CharsetCode::kUtf16Le:
      return FileEncoding::kUtf16Le;
    case CharsetCode::kUtf16Be:
      return FileEncoding::kUtf16Be;
    default:
      return FileEncoding::kAnsi;
  }
}

// How the converter reads: the encoding given, or detected by the one text-file reader with
// the HTML head's say; files in no Unicode form in the region's code page, or in Big5 for
// the modes that start from Big5.
TextFileReading ReadingOf(const ConversionOptions& options) {
  TextFileReading reading;
  reading.html_head = true;
  if (options.input != InputChoice::kDetect) {
    reading.given = static_cast<CharsetCode>(static_cast<int>(options.input));
  }
  const bool big5_source = options.script == ScriptMode::kBig5ToSimplified ||
                           options.script == ScriptMode::kBig5ToTraditional;
  reading.ansi_charset = big5_source ? kBig5CodePage : AnsiRegionCharset(options.ansi_region);
  return reading;
}

DecodedFile Decode(std::string_view bytes, const ConversionOptions& options) {
  DecodedFile file;
  TextFileRefusal refusal;
  Result<TextFileContent> read = DecodeTextFile(bytes, ReadingOf(options), &refusal);
  if (!read) {
    file.encoding = EncodingOf(refusal.read_as);
    file.problem =
        refusal.fault == TextFileFault::kBinary ? FileProblem::kBinary : FileProblem::kUndecodable;
    return file;
  }
  file.encoding = EncodingOf(read->read_as);
  file.had_mark = read->had_mark;
  file.text = std::move(read->text);
  if (file.text.empty()) file.problem = FileProblem::kEmpty;
  return file;
}

// The characters after the script mode. The Big5 side of modes 3 to 6 is an encoding, not
// a change of characters: it is applied when the file is read or written as ANSI.
void ApplyScript(DecodedFile& file, const std::optional<ScriptMode>& script) {
  if (!script) return;
  switch (*script) {
    case ScriptMode::kSimplifiedToTraditional:
    case ScriptMode::kSimplifiedToBig5:
      file.text = ToTraditional(file.text);
      break;
    case ScriptMode::kTraditionalToSimplified:
    case ScriptMode::kBig5ToSimplified:
      file.text = ToSimplified(file.text);
      break;
    case ScriptMode::kTraditionalToBig5:
    case ScriptMode::kBig5ToTraditional:
      return;
  }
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

FileEncoding DetectFileEncoding(std::string_view bytes) {
  return Decode(bytes, ConversionOptions{}).encoding;
}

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
