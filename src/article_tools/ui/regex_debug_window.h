#ifndef BRENVO_ARTICLE_TOOLS_UI_REGEX_DEBUG_WINDOW_H_
#define BRENVO_ARTICLE_TOOLS_UI_REGEX_DEBUG_WINDOW_H_

// "正则调试执行器": the main program's own regex workbench, opened when the regex companion is
// not installed: search with a result list, replacement, the syntax list and a strip of
// construct buttons.

#include <QString>
#include <cstdint>
#include <memory>

#include "ui/tool_window.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;
class QTabWidget;

namespace brenvo {

class ExtractionPreview;

class RegexDebugWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  RegexDebugWindow(const ui::ProgramContext& context, QWidget* owner);
  void Search();
  void ReplacePreview();
  void CopyColumns();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void AfterRestore() override;

 private:
  QTabWidget* tabs_ = nullptr;
  QCheckBox *ignore_case_ = nullptr, *multiline_ = nullptr, *global_ = nullptr,
            *auto_preview_ = nullptr;
  QPlainTextEdit* search_text_ = nullptr;
  QPlainTextEdit* search_pattern_ = nullptr;
  QLabel* search_header_ = nullptr;
  QTableWidget* results_ = nullptr;
  QPlainTextEdit* replace_text_ = nullptr;
  QPlainTextEdit* match_pattern_ = nullptr;
  QPlainTextEdit* replacement_ = nullptr;
  QPlainTextEdit* replace_result_ = nullptr;
  QLabel* replace_header_ = nullptr;
  QSplitter* search_splitter_ = nullptr;
  QSplitter* replace_splitter_ = nullptr;
  // The window's state and outer rectangle and the splitters' handle positions as read from
  // the settings, applied once all of them are read.
  std::int64_t window_state_ = 0, window_left_ = 0, window_top_ = 0, window_width_ = 0,
               window_height_ = 0;
  std::int64_t search_tops_[2] = {-1, -1};
  std::int64_t replace_tops_[3] = {-1, -1, -1};
  QPlainTextEdit* last_pattern_box_ = nullptr;
  std::shared_ptr<const ExtractionPreview> last_search_;
};

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_UI_REGEX_DEBUG_WINDOW_H_
