#include "regex_assistant/assistant_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace brenvo {
namespace {

namespace fs = std::filesystem;

class AssistantSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("rexolo-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "Brenvo配置.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  fs::path path_;
};

TEST_F(AssistantSettingsTest, SavedValuesComeBackAfterReopening) {
  AssistantSettings s;
  s.extract_pattern = "(\\d+)元";
  s.extract_text = "第一行\r\n第二行 12元";
  s.replace_pattern = "a";
  s.replace_replacement = "$&$&";
  s.replace_text = "abc";
  s.splitter_tops = {120, 260, 100, 200, 300};
  s.window_state = 3;
  s.window_left = 40;
  s.window_top = 50;
  s.window_width = 900;
  s.window_height = 600;
  s.column_template = "##\t#0";
  s.current_tab = 1;
  s.extract_folder = "/home/u/文章";
  s.replace_folder = "/tmp";
  s.file_encoding = 3;
  s.file_filter = "*.htm";
  {
    SettingsStore store;
    store.Open(path_);
    SaveAssistantSettings(store, s);
  }
  SettingsStore store;
  store.Open(path_);
  const AssistantSettings back = LoadAssistantSettings(store, AssistantSettings());
  EXPECT_EQ(back.extract_pattern, s.extract_pattern);
  EXPECT_EQ(back.extract_text, s.extract_text);
  EXPECT_EQ(back.replace_replacement, s.replace_replacement);
  EXPECT_EQ(back.replace_text, s.replace_text);
  EXPECT_EQ(back.splitter_tops, s.splitter_tops);
  EXPECT_EQ(back.window_state, 3);
  EXPECT_EQ(back.window_height, 600);
  EXPECT_EQ(back.column_template, s.column_template);
  EXPECT_EQ(back.current_tab, 1);
  EXPECT_EQ(back.extract_folder, s.extract_folder);
  EXPECT_EQ(back.file_encoding, 3);
  EXPECT_EQ(back.file_filter, "*.htm");
  // The multi-line sample text is one line on disk, in the section of its own.
  EXPECT_NE(store.Bytes().find("[Rexolo]"), std::string::npos);
  EXPECT_EQ(store.Bytes().find("第一行\r\n"), std::string::npos);
}

TEST_F(AssistantSettingsTest, MissingKeysKeepTheDefaultsAndResetEmptiesTheFile) {
  SettingsStore store;
  store.Open(path_);
  AssistantSettings defaults;
  defaults.file_filter = "*.txt";
  defaults.extract_pattern = "默认";
  AssistantSettings written = defaults;
  written.extract_pattern = "已改";
  SaveAssistantSettings(store, written);
  store.ReplaceContent("", false);
  EXPECT_EQ(fs::file_size(path_), 0u);
  const AssistantSettings back = LoadAssistantSettings(store, defaults);
  EXPECT_EQ(back.extract_pattern, "默认");
  EXPECT_EQ(back.file_filter, "*.txt");
  EXPECT_EQ(back.window_width, 1019);
}

TEST(WindowRestoreTest, StoredStateDecidesThePlacement) {
  EXPECT_EQ(WindowRestoreFor(1), WindowRestore::kRectangle);
  EXPECT_EQ(WindowRestoreFor(2), WindowRestore::kKeep);
  EXPECT_EQ(WindowRestoreFor(3), WindowRestore::kMaximise);
  EXPECT_EQ(WindowRestoreFor(0), WindowRestore::kRectangle);
}

}  // namespace
}  // namespace brenvo
