#ifndef BRENVO_REGEX_ASSISTANT_ASSISTANT_SETTINGS_H_
#define BRENVO_REGEX_ASSISTANT_ASSISTANT_SETTINGS_H_

// What the workbench remembers between runs, in its own section of "Brenvo配置.ini". The
// four check boxes are kept by the window through the store's control operations, under
// their captions, in the same section.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace brenvo {

inline constexpr std::string_view kAssistantSection = "Rexolo";

// The window state as the settings file keeps it.
enum class AssistantWindowState : std::int64_t { kNormal = 1, kMinimised = 2, kMaximised = 3 };

struct AssistantSettings {
  std::string extract_pattern;
  std::string extract_text;
  std::string replace_pattern;
  std::string replace_replacement;
  std::string replace_text;
  // Top positions of the splitters: extraction 1, 2, then replacement 1, 2, 3.
  std::array<std::int64_t, 5> splitter_tops{-1, -1, -1, -1, -1};
  std::int64_t window_state = static_cast<std::int64_t>(AssistantWindowState::kNormal);
  std::int64_t window_left = 0;
  std::int64_t window_top = 0;
  std::int64_t window_width = 1019;
  std::int64_t window_height = 689;
  std::string column_template;
  std::int64_t current_tab = 0;
  std::string extract_folder;
  std::string replace_folder;
  std::int64_t file_encoding = 0;  // index of "自动识别", "GBK", "UTF-8", "Unicode"
  std::string file_filter = "*.txt";
};

// The setting names of the splitters, in the order of AssistantSettings::splitter_tops.
inline constexpr std::array<std::string_view, 5> kSplitterNames = {
    "分隔条_提取1", "分隔条_提取2", "分隔条_替换1", "分隔条_替换2", "分隔条_替换3"};

// Selects the section and writes every value.
void SaveAssistantSettings(SettingsStore& store, const AssistantSettings& settings);
// Selects the section and reads every value, `defaults` standing in for missing keys.
AssistantSettings LoadAssistantSettings(SettingsStore& store, const AssistantSettings& defaults);

// How a restored window is placed: a minimised one keeps the window as it is, a maximised
// one is maximised, anything else takes the stored rectangle.
enum class WindowRestore { kKeep, kMaximise, kRectangle };
WindowRestore WindowRestoreFor(std::int64_t stored_state);

}  // namespace brenvo

#endif  // BRENVO_REGEX_ASSISTANT_ASSISTANT_SETTINGS_H_
