#ifndef BRENVO_ARTICLE_TOOLS_SCRIPT_TEXT_H_
#define BRENVO_ARTICLE_TOOLS_SCRIPT_TEXT_H_

// The script window's conversions over the script service: texts (shown in boxes, kept in
// libraries) and files (replaced whole; the Big5 modes write Big5 bytes).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "encoding/script_conversion.h"
#include "encoding/text_file.h"

namespace brenvo {

// A text converted by `mode` (1 to 4). The Big5 modes give the traditional text as a Big5
// reader sees it (characters Big5 lacks become "?"): a text box or a library keeps text,
// never code-page bytes.
std::string ConvertScriptText(ScriptMode mode, std::string_view text);

// Each file read as a text file (encoding/text_file.h), converted and written back over itself
// in the encoding it was read in; the Big5 modes write Big5 bytes. A file that is not text is
// left as it is and listed with the reason.
FileRunReport ConvertScriptFiles(const std::vector<std::filesystem::path>& files, ScriptMode mode,
                                 StopFlag& stop,
                                 const std::function<void(std::size_t)>& on_file = {});

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_SCRIPT_TEXT_H_
