#ifndef BRENVO_ENCODING_CONVERTER_UI_BUILTIN_CONVERTER_WINDOW_H_
#define BRENVO_ENCODING_CONVERTER_UI_BUILTIN_CONVERTER_WINDOW_H_

// The main program's own small converter, "文件编码批量转换器": files chosen by a left click,
// or a folder by a right click, converted between ANSI, UTF-8 and Unicode and written back
// over themselves. Progress goes to the owner's status bar through StatusChanged.

#include <QString>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "core/stop_flag.h"
#include "encoding_converter/batch_conversion.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace brenvo {

class BuiltinConverterWindow : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("文件编码批量转换器");
  static inline const QString kButtonCaption = QStringLiteral("选择文件开始转换（右键选择文件夹）");

  explicit BuiltinConverterWindow(QWidget* parent = nullptr);
  ~BuiltinConverterWindow() override;

  // The checked source and target (none when no radio of the row is checked).
  std::optional<FileEncoding> Source() const;
  std::optional<FileEncoding> Target() const;

  // Converts `files` in place in the background; `show_names` shows file names rather than
  // paths in the status texts (the folder run). False while a run is going on.
  bool StartRun(const std::vector<std::filesystem::path>& files, bool show_names);
  bool IsRunning() const { return worker_.joinable(); }

 signals:
  void StatusChanged(const QString& text);
  void RunFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ChooseFiles();
  void ChooseFolder();
  void ShowProgress();
  void FinishRun(unsigned run, const BatchReport& report);
  void StopWorker();

  std::vector<QRadioButton*> source_radios_;  // ANSI, UTF-8, Unicode
  std::vector<QRadioButton*> target_radios_;
  QLineEdit* filter_ = nullptr;
  QPushButton* button_ = nullptr;
  QString last_folder_;  // the button's tag, for this program run only

  StopFlag stop_;
  std::thread worker_;
  std::vector<std::filesystem::path> files_;
  bool show_names_ = false;
  std::atomic<std::size_t> current_{0};
  std::size_t shown_ = 0;
  unsigned run_id_ = 0;
  QTimer* progress_timer_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_ENCODING_CONVERTER_UI_BUILTIN_CONVERTER_WINDOW_H_
