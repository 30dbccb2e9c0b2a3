#ifndef BRENVO_REGEX_ASSISTANT_UI_REGEX_ASSISTANT_WINDOW_H_
#define BRENVO_REGEX_ASSISTANT_UI_REGEX_ASSISTANT_WINDOW_H_

#include <QMainWindow>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "regex_assistant/assistant_settings.h"
#include "regex_assistant/batch.h"
#include "regex_assistant/preview.h"
#include "ui/background_job.h"
#include "ui/settings_binding.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;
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
// runs in background jobs on a snapshot of the boxes; a newer edit stops the run it
// supersedes, and only the newest edit's result is shown.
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
  bool BatchRunning() const { return batch_job_->IsRunning(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildHeader();
  QWidget* BuildOptions();
  QWidget* BuildExtractionTab();
  QWidget* BuildReplacementTab();
  QWidget* BuildSyntaxTab();
  // A pane of a working tab: a header label with its action labels above an edit. The
  // header's row is handed out for the panes that add labels of their own.
  QWidget* Pane(std::string_view caption, QPlainTextEdit* edit, bool with_clear_paste,
                QHBoxLayout** header_out = nullptr);

  // The list of everything remembered, in the order of the keys' first writes.
  void BindSettings();
  void RestoreSettings();
  void PlaceRestoredWindow();
  // Puts a splitter's handles where they were, once it is first shown and laid out.
  void ApplySplitterTops(std::size_t index);
  RegexFlags Flags() const;

  // The live previews take what they match at the time of the edit; a request made while
  // a run is going on stops that run and follows it.
  struct ExtractionRequest {
    std::string pattern;
    std::string text;
    RegexFlags flags;
  };
  struct ReplacementRequest {
    std::string pattern;
    std::string text;
    std::string replacement;
    RegexFlags flags;
  };
  void StartExtractionPreview();
  void StartReplacementPreview();
  void RunPendingExtraction();
  void RunPendingReplacement();
  void PreviewCurrentTab();
  void ShowExtraction(std::shared_ptr<const ExtractionPreview> preview);
  void ShowReplacement(const ReplacementPreview& preview);
  // The status bar shows why the pattern cannot be used, or loses that message once it can.
  void ShowPatternProblem(const std::string& problem);
  void SelectRowInText();
  void InsertClassicExpression(int index);
  void CopyByTemplate();
  void CopyText(ActionLabel* label, const QString& text);
  void OnBatchLabel(BatchKind kind, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void RunBatchInBackground(BatchKind kind, std::vector<std::filesystem::path> inputs);
  void FinishBatch(BatchKind kind, const BatchSummary& summary);
  void ResetSettingsAndRestart();
  void OpenTutorial(bool beginner);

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

  SettingsBinding settings_;
  // What the binding reads and writes of the window's placement and splitters: filled from
  // the window before saving, applied to it after restoring.
  AssistantLayout layout_;
  // The two splitters (extraction, replacement): the first of their entries in the layout's
  // tops, their handle count, and whether they have been laid out at their restored tops.
  // A splitter never shown keeps its restored tops when saved.
  struct SplitterState {
    QSplitter* splitter = nullptr;
    std::size_t first_top = 0;
    int handles = 0;
    bool shown = false;
  };
  std::array<SplitterState, 2> splitters_;

  BackgroundJob* extract_job_ = nullptr;
  BackgroundJob* replace_job_ = nullptr;
  std::optional<ExtractionRequest> pending_extraction_;
  std::optional<ReplacementRequest> pending_replacement_;
  QString shown_problem_;  // the pattern's problem in the status bar, if that is what it shows

  // The batch run: one at a time, its progress in the window's title.
  BackgroundJob* batch_job_ = nullptr;
  BatchKind batch_kind_ = BatchKind::kExtract;
};

}  // namespace brenvo::ui

#endif  // BRENVO_REGEX_ASSISTANT_UI_REGEX_ASSISTANT_WINDOW_H_
