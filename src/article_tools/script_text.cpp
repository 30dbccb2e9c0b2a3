#include "article_tools/script_text.h"

#include <variant>

#include "core/atomic_file.h"

namespace brenvo {

std::string ConvertScriptText(ScriptMode mode, std::string_view text) {
  ScriptResult result = ConvertScript(mode, text);
  if (auto* big5 = std::get_if<Big5Bytes>(&result)) return Big5ToGbk(big5->bytes);
  return std::get<std::string>(std::move(result));
}

FileWriteReport ConvertScriptFiles(const std::vector<std::filesystem::path>& files, ScriptMode mode,
                                 StopFlag& stop, const std::function<void(std::size_t)>& on_file) {
  FileWriteReport report;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (stop.IsSet()) {
      report.stopped = true;
      break;
    }
    if (on_file) on_file(i + 1);
    const std::optional<ToolFileText> file = ReadToolFile(files[i]);
    if (!file) {
      report.failed.push_back(files[i]);
      continue;
    }
    const ScriptResult result = ConvertScript(mode, file->text);
    const std::string bytes = std::holds_alternative<Big5Bytes>(result)
                                  ? std::get<Big5Bytes>(result).bytes
                                  : ToolFileBytes(*file, std::get<std::string>(result));
    if (ReplaceFileAtomically(files[i], bytes)) {
      ++report.written;
    } else {
      report.failed.push_back(files[i]);
    }
  }
  return report;
}

}  // namespace brenvo
