#ifndef BRENVO_ENCODING_CONVERTER_UI_BUILTIN_CONVERTER_WINDOW_H_
#define BRENVO_ENCODING_CONVERTER_UI_BUILTIN_CONVERTER_WINDOW_H_

// The main program's own small converter, "文件编码批量转换器": files chosen by a left click,
// or a folder by a right click, converted between ANSI, UTF-8 and Unicode and written back
// over themselves. Its progress goes to the main window's status bar.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "encoding_converter/batch_conversion.h"
#include "ui/tool_window.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brenvo {

class BuiltinConverterWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("文件编码批量转换器");
  static inline const QString kButtonCaption = QStringLiteral("选择文件开始转换（右键选择文件夹）");

  BuiltinConverterWindow(const ui::ProgramContext& context, QWidget* owner);

  // The checked source and target (none when no radio of the row is checked).
  std::optional<FileEncoding> Source() const;
  std::optional<FileEncoding> Target() const;

  // Converts `files` in place in the background; `show_names` shows file names rather than
  // paths in the status texts (the folder run). False while a run is going on.
  bool StartRun(const std::vector<std::filesystem::path>& files, bool show_names);

 private:
  void ChooseFiles();
  void ChooseFolder();
  void ShowProgress();
  void FinishRun(const BatchReport& report);

  std::vector<QRadioButton*> source_radios_;  // ANSI, UTF-8, Unicode
  std::vector<QRadioButton*> target_radios_;
  QLineEdit* filter_ = nullptr;
  QPushButton* button_ = nullptr;
  QString last_folder_;  // where the folder chooser starts, for this program run only

  // The run's files, for the status texts; the run has a copy of its own.
  std::vector<std::filesystem::path> files_;
  bool show_names_ = false;
  std::int64_t shown_ = 0;
};

}  // namespace brenvo

#endif  // BRENVO_ENCODING_CONVERTER_UI_BUILTIN_CONVERTER_WINDOW_H_
