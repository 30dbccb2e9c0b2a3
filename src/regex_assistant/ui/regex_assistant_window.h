#ifndef BRENVO_REGEX_ASSISTANT_UI_REGEX_ASSISTANT_WINDOW_H_
#define BRENVO_REGEX_ASSISTANT_UI_REGEX_ASSISTANT_WINDOW_H_

#include <QMainWindow>
#include <QString>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "core/stop_flag.h"
#include "regex_assistant/assistant_settings.h"
#include "regex_assistant/batch.h"
#include "regex_assistant/preview.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QTreeWidget;
class QWidget;

namespace brenvo {
class SettingsStore;
}

namespace brenvo::ui {

class ActionLabel;
class ExtractionModel;

// Rexolo's main window: extraction and replacement against a sample text with live
// preview, the syntax list, classic expressions and batch runs over many files. Matching
// runs on worker threads; a newer edit stops the run it supersedes.
class RegexAssistantWindow : public QMainWindow {
  Q_OBJECT
 public:
  static inline const QString kCaption = QStringLiteral("Rexolo(Vemquist) v1.54");

  // `store` (opened on "Brenvo配置.ini") outlives the window; `home` is the program's folder,
  // where the tutorials are written.
  RegexAssistantWindow(SettingsStore* store, std::filesystem::path home, QWidget* parent = nullptr);
  ~RegexAssistantWindow() override;

  // Writes every remembered value into the store.
  void SaveSettings();
  // What "starting the program again" after a reset does; the program sets it.
  void SetRestartHandler(std::function<void()> handler) { restart_ = std::move(handler); }
  bool BatchRunning() const { return batch_thread_.joinable(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildHeader();
  QWidget* BuildOptions();
  QWidget* BuildExtractionTab();
  QWidget* BuildReplacementTab();
  QWidget* BuildSyntaxTab();
  // A pane of a working tab: a header label with its action labels above an edit. The
  // header's row is handed out for the panes that add labels of their own.
  QWidget* Pane(const QString& caption, QPlainTextEdit* edit, bool with_clear_paste,
                QHBoxLayout** header_out = nullptr);

  void RestoreSettings();
  void ApplySplitterTops();
  RegexFlags Flags() const;

  void StartExtractionPreview();
  void StartReplacementPreview();
  void PreviewCurrentTab();
  void ShowExtraction(std::shared_ptr<const ExtractionPreview> preview);
  void ShowReplacement(const ReplacementPreview& preview);
  void SelectRowInText();
  void InsertClassicExpression(int index);
  void CopyByTemplate();
  void CopyText(ActionLabel* label, const QString& text);
  void OnBatchLabel(BatchKind kind, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void RunBatchInBackground(BatchKind kind, std::vector<std::filesystem::path> inputs);
  void FinishBatch(BatchKind kind, const BatchSummary& summary);
  void ResetSettingsAndRestart();
  void OpenTutorial(bool beginner);
  // Starts `job` on a worker thread; finished workers are joined here and at destruction.
  void StartWorker(std::function<void()> job);

  SettingsStore* store_;
  std::filesystem::path home_;
  bool ready_ = false;
  bool skip_save_on_close_ = false;
  std::function<void()> restart_;

  QTabWidget* tabs_ = nullptr;
  QWidget* options_ = nullptr;
  QComboBox* classic_ = nullptr;
  QCheckBox* ignore_case_ = nullptr;
  QCheckBox* multiline_ = nullptr;
  QCheckBox* global_ = nullptr;
  QCheckBox* auto_preview_ = nullptr;
  QComboBox* encoding_ = nullptr;
  QLineEdit* filter_ = nullptr;

  QPlainTextEdit* extract_text_ = nullptr;
  QPlainTextEdit* extract_pattern_ = nullptr;
  QLabel* result_header_ = nullptr;
  ActionLabel* copy_template_ = nullptr;
  ActionLabel* extract_batch_ = nullptr;
  QTableView* result_list_ = nullptr;
  ExtractionModel* result_model_ = nullptr;
  QSplitter* extract_splitter_ = nullptr;

  QPlainTextEdit* replace_text_ = nullptr;
  QPlainTextEdit* match_pattern_ = nullptr;
  QPlainTextEdit* replacement_ = nullptr;
  QPlainTextEdit* replace_result_ = nullptr;
  ActionLabel* replace_batch_ = nullptr;
  QSplitter* replace_splitter_ = nullptr;

  QTreeWidget* syntax_ = nullptr;

  QPlainTextEdit* insertion_target_ = nullptr;
  std::string column_template_;
  std::string extract_folder_;
  std::string replace_folder_;
  AssistantSettings restored_;
  bool splitters_applied_ = false;

  // Live previews: each run has its own stop flag; a newer run stops the older one and only
  // the newest generation's result is shown.
  std::shared_ptr<StopFlag> extract_stop_;
  std::shared_ptr<StopFlag> replace_stop_;
  unsigned extract_generation_ = 0;
  unsigned replace_generation_ = 0;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Worker> workers_;

  // The batch run: one at a time, with the program-wide stop flag.
  std::thread batch_thread_;
  StopFlag batch_stop_;
  BatchKind batch_kind_ = BatchKind::kExtract;
  QTimer* batch_timer_ = nullptr;
  struct BatchProgressState;
  std::shared_ptr<BatchProgressState> batch_progress_;
};

}  // namespace brenvo::ui

#endif  // BRENVO_REGEX_ASSISTANT_UI_REGEX_ASSISTANT_WINDOW_H_
