#include "regex_assistant/assistant_settings.h"

namespace brenvo {

void SaveAssistantSettings(SettingsStore& store, const AssistantSettings& s) {
  store.SelectSection(kAssistantSection);
  store.WriteText("提取_表达式", s.extract_pattern);
  store.WriteText("提取_文本", s.extract_text);
  store.WriteText("替换_匹配表达式", s.replace_pattern);
  store.WriteText("替换_替换表达式", s.replace_replacement);
  store.WriteText("替换_文本", s.replace_text);
  for (std::size_t i = 0; i < kSplitterNames.size(); ++i) {
    store.WriteNumber(kSplitterNames[i], s.splitter_tops[i]);
  }
  store.WriteNumber("窗口位置", s.window_state);
  store.WriteNumber("窗口左边", s.window_left);
  store.WriteNumber("窗口顶边", s.window_top);
  store.WriteNumber("窗口宽度", s.window_width);
  store.WriteNumber("窗口高度", s.window_height);
  store.WriteText("复制表达式", s.column_template);
  store.WriteNumber("当前栏目", s.current_tab);
  store.WriteText("提取路径", s.extract_folder);
  store.WriteText("替换路径", s.replace_folder);
  store.WriteNumber("文件编码", s.file_encoding);
  store.WriteText("文件过滤", s.file_filter);
}

AssistantSettings LoadAssistantSettings(SettingsStore& store, const AssistantSettings& d) {
  store.SelectSection(kAssistantSection);
  AssistantSettings s;
  s.extract_pattern = store.ReadText("提取_表达式", d.extract_pattern);
  s.extract_text = store.ReadText("提取_文本", d.extract_text);
  s.replace_pattern = store.ReadText("替换_匹配表达式", d.replace_pattern);
  s.replace_replacement = store.ReadText("替换_替换表达式", d.replace_replacement);
  s.replace_text = store.ReadText("替换_文本", d.replace_text);
  for (std::size_t i = 0; i < kSplitterNames.size(); ++i) {
    s.splitter_tops[i] = store.ReadNumber(kSplitterNames[i], d.splitter_tops[i]);
  }
  s.window_state = store.ReadNumber("窗口位置", d.window_state);
  s.window_left = store.ReadNumber("窗口左边", d.window_left);
  s.window_top = store.ReadNumber("窗口顶边", d.window_top);
  s.window_width = store.ReadNumber("窗口宽度", d.window_width);
  s.window_height = store.ReadNumber("窗口高度", d.window_height);
  s.column_template = store.ReadText("复制表达式", d.column_template);
  s.current_tab = store.ReadNumber("当前栏目", d.current_tab);
  s.extract_folder = store.ReadText("提取路径", d.extract_folder);
  s.replace_folder = store.ReadText("替换路径", d.replace_folder);
  s.file_encoding = store.ReadNumber("文件编码", d.file_encoding);
  s.file_filter = store.ReadText("文件过滤", d.file_filter);
  return s;
}

WindowRestore WindowRestoreFor(std::int64_t stored_state) {
  if (stored_state == static_cast<std::int64_t>(AssistantWindowState::kMinimised)) {
    return WindowRestore::kKeep;
  }
  if (stored_state == static_cast<std::int64_t>(AssistantWindowState::kMaximised)) {
    return WindowRestore::kMaximise;
  }
  return WindowRestore::kRectangle;
}

}  // namespace brenvo
