/*
 * Runs the script service's conversion over a text or over files in turn. For a text, a Big5
 * result is passed back through Big5ToGbk rather than returned as bytes. For files, Big5 bytes are
 * written as they are, and a text result is encoded like the file was read.
 */
#include "article_tools/script_text.h"

#include <variant>

#include "core/atomic_file.h"

namespace brenvo {

std::string ConvertScriptText(ScriptMode mode, std::string_view text) {
  ScriptResult result = ConvertScript(mode, text);
  if (auto* big5 = std::get_if<Big5Bytes>(&result)) return Big5ToGbk(big5->bytes);
  return std::get<std::string>(std::move(result));
}

FileRunReport ConvertScriptFiles(const std::vector<std::filesystem::path>& files, ScriptMode mode,
                                 StopFlag& stop, const std::function<void(std::size_t)>& on_file) {
  FileRunReport report;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The stop flag is checked only between files, so the file in hand is not cut short.
    if (stop.IsSet()) {
      report.stopped = true;
      break;
    }
    // on_file gets a 1-based file number.
    if (on_file) on_file(i + 1);
    const Result<TextFileContent> file = ReadTextFile(files[i], TextFileEncoding::kAnsi);
    if (!file) {
      report.unreadable.push_back({files[i], file.error().message});
      continue;
    }
    const ScriptResult result = ConvertScript(mode, file->text);
    const std::string bytes = std::holds_alternative<Big5Bytes>(result)
                                  ? std::get<Big5Bytes>(result).bytes
                                  : EncodeLike(std::get<std::string>(result), *file);
    // An unchanged text is not written: the file stays as it is, byte for byte.
    if (std::holds_alternative<std::string>(result) &&
        std::get<std::string>(result) == file->text) {
      ++report.done;
      continue;
    }
    if (const auto failure = WriteFileBack(files[i], bytes)) {
      report.NoteWriteFailure(files[i], *failure);
      // When NoteWriteFailure fills ended_by the whole run ends; otherwise only this file is
      // skipped.
      if (!report.ended_by.empty()) break;
      continue;
    }
    ++report.done;
  }
  return report;
}

}  // namespace brenvo
