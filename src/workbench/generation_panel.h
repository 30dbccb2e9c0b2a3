#ifndef BRENVO_WORKBENCH_GENERATION_PANEL_H_
#define BRENVO_WORKBENCH_GENERATION_PANEL_H_
// The generation panel of the main window: path, extension, upper limit, the output target,
// the subdirectory and duplicate settings, the buttons "生成" and "预览", and the title
// settings group "文章标题设置". A click on "生成" runs a GenerationRun as a background job;
// its reports come back to this window's thread. The panel's saved values are the ones of
// generation/panel_settings.h.
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composition/generated_values.h"
#include "generation/generation_run.h"
#include "generation/generation_settings.h"
#include "ui/settings_binding.h"
#include "workbench/preview_window.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brenvo {

class SettingsStore;
namespace ui {
class BackgroundJob;
}  // namespace ui

// What the run needs from the rest of the main window, taken before it starts. The run reads
// the element libraries on read-only connections of its own (ReadOnlyLibraries), never
// through the window's store.
struct RunSources {
  std::vector<std::string> templates;  // the texts, read on the window's thread
  std::filesystem::path element_directory;
  std::vector<std::string> element_libraries;  // the active ones, first one first
  RunSwitches switches;
};

class GenerationPanel : public QWidget {
  Q_OBJECT

 public:
  struct Host {
    // Checks unsaved edits and the tree selections (showing the window's messages); nothing
    // when the run must not start.
    std::function<std::optional<RunSources>()> sources;
    std::function<void(const QString&)> set_counter;  // first part of the status bar
    std::function<void(const QString&)> set_status;   // second part
    std::function<void(const QString&)> set_hint;     // the target hint, second part
    // True while the run reads the libraries: the trees must not change them.
    std::function<void(bool)> set_libraries_locked;
    // Whether "预览时自动复制内容" is ticked.
    std::function<bool()> copy_preview;
    // Where the preview page "生成预览.htm" is written.
    std::filesystem::path home;
  };

  GenerationPanel(SettingsStore& settings, Host host, QWidget* parent = nullptr);
  ~GenerationPanel() override;

  // Saved and restored in the sections "生成面板", "文章标题_来源", "文章标题_超出",
  // "文章标题_重复", "文章标题_特殊".
  void SaveSettings();
  void RestoreSettings();

  // The saved keys, "section/key" in the order they are saved (a group's keys joined by "|").
  std::vector<std::string> SavedKeys() const;

  // A snapshot of every panel value, as a run reads it: the values the panel would save, read
  // back as "varimond generate" reads them.
  GenerationSettings Snapshot() const;

  // Stops a run or preview in progress and waits for its worker: before the libraries close.
  void StopAndWait();
  // A run or a preview is in progress.
  bool IsRunning() const { return state_ != State::kIdle; }
  // The window "文章生成预览器", once a preview has shown it.
  PreviewWindow* Preview() const { return preview_window_; }
  // The group "文章标题设置", a tool window beside the main window.
  QWidget* TitleWindow() const { return title_window_; }
  // Applies the enabling rules, the path caption, the title groups and the status hint.
  void ApplyRules();

 signals:
  // The run has ended (after the final status is shown).
  void RunFinished(const brenvo::RunResult& result);
  void PreviewFinished();
  // The title settings were closed with their button (after the panel saved its settings).
  void TitleSettingsClosed();

 private:
  class Observer;
  // What the panel is doing; the captions of "生成" and "预览" follow it.
  enum class State { kIdle, kGenerating, kStoppingRun, kPreviewing, kStoppingPreview };

  void BuildTitleWindow();
  void BindSettings();
  void SetState(State state);
  void LockLibraries(bool locked);
  void OnRunPhase(RunPhase phase);
  void OnGenerateClicked();
  void OnChoosePath();
  void OnClearDirectory();
  void ToggleTitleWindow();
  void UpdateTitleButton();
  void EditPhrases(QPushButton* button, const QString& prompt);
  void Finish(const RunResult& result);
  // The second part of the status bar, with the notice of the run (or preview) after it.
  void SetStatus(const QString& text);
  void OnPreviewClicked();
  void FinishPreview(const PreviewResult& result);
  QString HintText() const;

  SettingsStore& settings_;
  Host host_;
  ui::SettingsBinding binding_;
  ElementValueGenerator generator_;
  ui::BackgroundJob* job_ = nullptr;  // the run or the preview
  std::unique_ptr<GenerationRun> run_;
  State state_ = State::kIdle;
  QPointer<PreviewWindow> preview_window_;
  bool libraries_locked_ = false;
  // The references no active library holds, as the status bar names them during and after
  // a run or preview; empty when every reference was found.
  QString run_notice_;
  QString last_status_;

  QLabel* path_label_ = nullptr;
  QLineEdit* path_ = nullptr;
  QLineEdit* extension_ = nullptr;
  QLineEdit* upper_limit_ = nullptr;
  QPushButton* generate_ = nullptr;
  QPushButton* preview_ = nullptr;
  QPushButton* title_button_ = nullptr;
  QRadioButton* to_directory_ = nullptr;
  QRadioButton* to_file_ = nullptr;
  QRadioButton* to_access_ = nullptr;
  QRadioButton* to_site_group_ = nullptr;
  QCheckBox* subdirectories_ = nullptr;
  QLineEdit* directory_count_ = nullptr;
  QRadioButton* duplicate_skip_ = nullptr;
  QRadioButton* duplicate_rename_ = nullptr;
  QRadioButton* duplicate_overwrite_ = nullptr;
  QGroupBox* duplicate_group_ = nullptr;
  QCheckBox* letters_ = nullptr;
  QLineEdit* start_value_ = nullptr;
  QCheckBox* existing_mdb_ = nullptr;
  QCheckBox* several_mdb_ = nullptr;
  QLineEdit* table_ = nullptr;
  QLineEdit* title_column_ = nullptr;
  QLineEdit* content_column_ = nullptr;
  QLineEdit* random_column_ = nullptr;
  QLineEdit* description_column_ = nullptr;
  QLineEdit* custom_column_ = nullptr;
  QLineEdit* custom_values_ = nullptr;
  QPushButton* database_list_ = nullptr;

  QWidget* title_window_ = nullptr;
  bool title_window_placed_ = false;
  QGroupBox* source_group_ = nullptr;
  QGroupBox* length_group_ = nullptr;
  QRadioButton* first_line_ = nullptr;
  QRadioButton* random_sentence_ = nullptr;
  QCheckBox* remove_first_line_ = nullptr;
  QCheckBox* clean_symbols_ = nullptr;
  QCheckBox* position_insert_ = nullptr;
  QPushButton* position_phrases_ = nullptr;
  QCheckBox* insert_into_article_ = nullptr;
  QLineEdit* decoration_ = nullptr;
  QLineEdit* insertions_min_ = nullptr;
  QLineEdit* insertions_max_ = nullptr;
  QCheckBox* side_insert_ = nullptr;
  QPushButton* left_phrases_ = nullptr;
  QPushButton* right_phrases_ = nullptr;
  QCheckBox* one_side_ = nullptr;
  QCheckBox* too_long_ = nullptr;
  QLineEdit* too_long_chars_ = nullptr;
  QRadioButton* skip_too_long_ = nullptr;
  QRadioButton* keep_left_ = nullptr;
  QLineEdit* keep_chars_ = nullptr;
  QCheckBox* minimum_ = nullptr;
  QLineEdit* minimum_chars_ = nullptr;
  QCheckBox* random_length_ = nullptr;
  QLineEdit* random_min_ = nullptr;
  QLineEdit* random_max_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_GENERATION_PANEL_H_
