/*
 * Declares four collector windows, each a ui::ToolWindow built from a ui::ProgramContext and an
 * owner widget and carrying a static kTitle text. Every window keeps pointers to its own input
 * fields, option boxes, buttons and output panes, plus a private Start or Read member that acts on
 * them. LongTailWindow and EncyclopediaWindow also own a WebSession through unique_ptr.
 * LongTailWindow adds a LongTailControl held by value, a pause toggle, a log pane and hooks for
 * restore and close.
 */
#ifndef BRENVO_COLLECTORS_UI_SEARCH_WINDOWS_H_
#define BRENVO_COLLECTORS_UI_SEARCH_WINDOWS_H_

// The four search-result tools: the title collector, the description collector, the
// long-tail word collector and the encyclopedia reader. Each runs its collection as a
// background job; a second click on the start button asks it to stop.

#include <QString>
#include <memory>

#include "collectors/long_tail.h"
#include "ui/tool_window.h"

// Forward declarations are enough because the widgets appear only as pointers, so files that
// include this header need not pull in the Qt widget headers.
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brenvo {

class WebSession;

class TitleCollectorWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  // An inline static member, so the program has one QString object even though many files include
  // this header.
  static inline const QString kTitle = QStringLiteral("百度标题采集器 - 采集搜索结果的标题");
  TitleCollectorWindow(const ui::ProgramContext& context, QWidget* owner);
  ~TitleCollectorWindow() override;

 private:
  void Start();
  void SaveResults();

  QLineEdit* keyword_;
  QLineEdit* pattern_;
  QLineEdit* replacement_;
  QLineEdit* first_;
  QLineEdit* last_;
  QLineEdit* delay1_;
  QLineEdit* delay2_;
  QPushButton* start_;
  QPlainTextEdit* results_;
};

class DescriptionCollectorWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("百度描述采集器");
  DescriptionCollectorWindow(const ui::ProgramContext& context, QWidget* owner);
  ~DescriptionCollectorWindow() override;

 private:
  void Start();

  QLineEdit* keyword_;
  QPlainTextEdit* pattern_;
  QLineEdit* replacement_;
  QLineEdit* articles_;
  QLineEdit* pages_;
  QLineEdit* directory_;
  QPlainTextEdit* joiner_;
  QLineEdit* delay1_;
  QLineEdit* delay2_;
  QCheckBox* titles_;
  QPushButton* start_;
};

class LongTailWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("长尾词语采集器");
  LongTailWindow(const ui::ProgramContext& context, QWidget* owner);
  // Declared here and defined out of line so that the unique_ptr<WebSession> member is destroyed
  // where WebSession is a complete type; EncyclopediaWindow's destructor is declared the same way
  // for the same reason.
  ~LongTailWindow() override;

 protected:
  void AfterRestore() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Start();
  void TogglePause();
  void Log(std::string_view message);

  std::unique_ptr<WebSession> own_session_;
  LongTailControl control_;
  QCheckBox* must_;
  QLineEdit* must_list_;
  QCheckBox* must_not_;
  QLineEdit* must_not_list_;
  QLineEdit* layers_;
  QLineEdit* limit_;
  QComboBox* engine_;
  QCheckBox* hold_seed_;
  QCheckBox* split_;
  QCheckBox* quiet_;
  QCheckBox* fast_;
  QCheckBox* delay_;
  QLineEdit* delay_min_;
  QLineEdit* delay_max_;
  QPlainTextEdit* seeds_;
  QPlainTextEdit* results_;
  QPlainTextEdit* log_;
  QPushButton* start_;
  QPushButton* pause_;
};

class EncyclopediaWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("百度百科获取器 - 多组关键词以“|”隔开");
  EncyclopediaWindow(const ui::ProgramContext& context, QWidget* owner);
  ~EncyclopediaWindow() override;

 private:
  void Read();

  std::unique_ptr<WebSession> own_session_;
  QLineEdit* keyword_;
  QComboBox* kind_;
  QPushButton* read_;
  QPlainTextEdit* results_;
};

}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_UI_SEARCH_WINDOWS_H_
