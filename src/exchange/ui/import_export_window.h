#ifndef BRENVO_EXCHANGE_UI_IMPORT_EXPORT_WINDOW_H_
#define BRENVO_EXCHANGE_UI_IMPORT_EXPORT_WINDOW_H_

// The import and export manager: records between the workbench's libraries and text files,
// outside library files and Access databases, with the processing chain of imported texts.
// Every action fixes its target library when it starts and runs as a background job on a
// library store of its own; the main window's trees are filled again when it ends.

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exchange/record_writer.h"
#include "exchange/text_exchange.h"
#include "library/library_stores.h"
#include "ui/tool_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace brenvo {

class ImportExportWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("导入导出管理器");
  ImportExportWindow(const ui::ProgramContext& context, QWidget* owner);
  ~ImportExportWindow() override;

 private:
  // What an action found when it started.
  struct Target {
    LibraryKind kind;
    std::string library;    // empty when the action needs none
    std::int64_t bookmark;  // the selected record, 0 for none
    std::filesystem::path directory;
  };
  using Work = std::function<ExchangeOutcome(const StopFlag&, ui::Progress&)>;
  using Done = std::function<void(const ExchangeOutcome&)>;

  QWidget* BuildTextTab();
  QWidget* BuildLibraryFileTab();
  QWidget* BuildAccessTab();
  QWidget* BuildSettingsGroup();
  void Bind();
  void AfterRestore() override;
  void UpdateEnabling();

  LibraryKind Kind() const;
  QString Noun() const;
  LibraryStore* Store(LibraryKind kind) const;
  std::optional<Target> PrepareAction(const QString& action, bool needs_selection);
  ProcessingOptions ReadProcessing() const;
  // The processing chain's checks on the window thread; the element libraries to read names
  // from (none when bracketing is off). Nothing when the action must not start.
  std::optional<std::vector<std::string>> PrepareProcessing();
  InitialElementSettings ReadInitialSettings() const;

  void Import(bool from_folder);
  void Export();
  void BatchProcess(bool all);
  void ImportText(bool from_folder);
  void ExportText();
  void ImportLibraryFiles();
  void ExportLibraryFiles();
  void ImportAccessTable();
  void ExportAccessTable();

  // Runs `work` as the window's job, with `button` as its stop button; `done` on the window
  // thread afterwards. False when a job runs already.
  bool Run(QPushButton* button, Work work, Done done);
  // Libraries whose records an action changed: the main store reads them again and the
  // tree shows them.
  void LibrariesChanged(LibraryKind kind, const std::vector<std::string>& libraries);
  void Notice(const QString& text);
  // The message of an outcome's problems and notes, empty when there is none.
  static QString Details(const ExchangeOutcome& outcome);

  QRadioButton* element_target_;
  QRadioButton* template_target_;
  QTabWidget* tabs_;
  // Text tab.
  QRadioButton* merge_;
  QRadioButton* separate_;
  QRadioButton* import_paths_;
  QRadioButton* import_contents_;
  QCheckBox* utf8_;
  QCheckBox* strip_first_;
  QCheckBox* strip_all_;
  QCheckBox* name_on_top_;
  QCheckBox* bracket_;
  QRadioButton* bracket_first_;
  QRadioButton* bracket_rest_;
  QRadioButton* bracket_all_;
  QCheckBox* wrap_;
  QLineEdit* prefix_;
  QLineEdit* suffix_;
  QCheckBox* marker_;
  QLineEdit* start_;
  QLineEdit* end_;
  QLineEdit* insert_text_;
  QLineEdit* markers_;
  QPushButton* process_current_;
  QPushButton* process_all_;
  // Library-file tab.
  QCheckBox* import_many_;
  QCheckBox* export_all_;
  // Access tab.
  QLineEdit* table_;
  QLineEdit* title_field_;
  QLineEdit* content_field_;
  QCheckBox* export_existing_;
  QCheckBox* from_marker_;
  QLineEdit* marker_text_;
  // Settings group.
  QPlainTextEdit* block_separator_;
  QCheckBox* different_blocks_;
  QCheckBox* split_articles_;
  QLineEdit* article_separator_;
  QComboBox* call_mode_;
  QCheckBox* block_separators_;
  QCheckBox* article_separators_;
  QCheckBox* multi_block_;
  QLineEdit* min_blocks_;
  QLineEdit* max_blocks_;
  QLineEdit* joiner_;
  QCheckBox* sleeps_;
  // Outside the tabs.
  QPushButton* import_;
  QPushButton* import_folder_;
  QLineEdit* filter_;
  QPushButton* export_;
  QPushButton* close_;
  QLabel* progress_;
  QPushButton* running_button_ = nullptr;
  QString running_caption_;
};

}  // namespace brenvo

#endif  // BRENVO_EXCHANGE_UI_IMPORT_EXPORT_WINDOW_H_
