#ifndef BRENVO_ENCODING_CONVERTER_UI_CONVERTER_WINDOW_H_
#define BRENVO_ENCODING_CONVERTER_UI_CONVERTER_WINDOW_H_

// The window of Mutacod: encodings, script conversion, and runs over chosen files or a
// folder, converted in a background job while the window stays responsive.

#include <QString>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "encoding_converter/batch_conversion.h"
#include "ui/background_job.h"
#include "ui/settings_binding.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace brenvo {

class SettingsStore;

class ConverterWindow : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kTitle =
      QStringLiteral("Mutacod v1.1 - 批量转换文件编码和繁简体的免费工具");
  static inline const QString kFileButtonCaption = QStringLiteral("选择文件转换");
  static inline const QString kFolderButtonCaption = QStringLiteral(" 选择文件夹转换");
  static inline const QString kSection = QStringLiteral("基本配置");

  // The store is the program's and outlives the window.
  explicit ConverterWindow(SettingsStore& store, QWidget* parent = nullptr);

  // How web pages are opened (the user's browser unless a test says otherwise).
  void SetUrlOpener(std::function<void(const QUrl&)> opener) { open_url_ = std::move(opener); }

  // The choices of the window as the converter takes them.
  ConversionOptions Options() const;

  // Converts `files` as the buttons do after their chooser; returns at once, the run goes
  // on in the background. False when a run is going on or there is nothing to convert.
  bool StartRun(const std::vector<std::filesystem::path>& files, bool from_folder);
  bool IsRunning() const { return job_->IsRunning(); }
  // The conversion run; its Finished comes once the run's message has been shown.
  ui::BackgroundJob& job() { return *job_; }

  void SaveSettings();
  void RestoreSettings();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  // Every remembered control, in the order of the keys' first writes.
  void BindSettings();
  void OnFileButton();
  void OnFolderButton();
  void OnSubfolderClicked(bool checked);
  void UpdateScriptRadios();
  void ShowProgress();
  void FinishRun(const BatchReport& report);
  void ShowIdle();
  QString FileFilterText() const;

  SettingsStore& store_;
  std::function<void(const QUrl&)> open_url_;

  QComboBox* region_ = nullptr;
  std::vector<QRadioButton*> input_radios_;  // 自动识别, ANSI, UTF-8, Unicode, Unicode big endian
  std::vector<QRadioButton*> output_radios_;  // 保留原来, ANSI, UTF-8, Unicode, Unicode big endian
  QCheckBox* script_box_ = nullptr;
  std::vector<QRadioButton*> script_radios_;  // modes 1 to 6
  QProgressBar* progress_ = nullptr;
  QPushButton* file_button_ = nullptr;
  QPushButton* folder_button_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QCheckBox* subfolder_box_ = nullptr;
  QWidget* banner_ = nullptr;

  ui::SettingsBinding settings_;
  ui::BackgroundJob* job_ = nullptr;
  std::size_t total_ = 0;                 // files in the run
  QPushButton* active_button_ = nullptr;  // the button that started it
};

}  // namespace brenvo

#endif  // BRENVO_ENCODING_CONVERTER_UI_CONVERTER_WINDOW_H_
