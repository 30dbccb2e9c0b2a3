/*
 * Declares the three windows. ArticleCollectorWindow owns its CollectLogWindow from construction
 * and creates a PageSourceWindow on demand, tracking it through a QPointer. Both tool windows keep
 * their own optional WebSession.
 */
#ifndef BRENVO_COLLECTORS_UI_ARTICLE_WINDOWS_H_
#define BRENVO_COLLECTORS_UI_ARTICLE_WINDOWS_H_

// The directed article collector, its log window and the page source viewer that helps to
// find a rule's markers.

#include <QPointer>
#include <QString>
#include <memory>

#include "collectors/collect_rule.h"
#include "ui/tool_window.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWebEngineView;

namespace brenvo {

class WebSession;
class PageSourceWindow;

// "采集日志：": the collector's progress, one stamped line each; it cannot be closed while a
// run is going.
class CollectLogWindow : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("采集日志：");
  explicit CollectLogWindow(QWidget* owner);
  void Append(std::string_view message);
  // Set by the collector's Start and cleared in its finish callback; closeEvent refuses to close
  // while it is true.
  void SetRunning(bool running) { running_ = running; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPlainTextEdit* log_;
  bool running_ = false;
};

class ArticleCollectorWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("定向文章采集器");
  ArticleCollectorWindow(const ui::ProgramContext& context, QWidget* owner);
  ~ArticleCollectorWindow() override;

  // Public so that the settings binding and Import can move a whole rule between the controls and
  // storage.
  CollectRule RuleFromControls() const;
  void ShowRule(const CollectRule& rule);
  CollectLogWindow* log_window() const { return log_window_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Start();
  void Export();
  void Import();
  void SavePathChanged();
  void ReadSourceToFile();

  // Passed to collect_ui::SessionOf on every use.
  std::unique_ptr<WebSession> own_session_;
  CollectLogWindow* log_window_;
  // Turns null on its own when the viewer is destroyed, so the next click on the source link
  // creates a new one.
  QPointer<PageSourceWindow> viewer_;
  QRadioButton* counter_;
  QRadioButton* fixed_;
  QLineEdit* prefix_;
  QLineEdit* first_;
  QLineEdit* last_;
  QLineEdit* suffix_;
  QPlainTextEdit* fixed_list_;
  QLineEdit* list_start_;
  QLineEdit* list_end_;
  QLineEdit* article_start_;
  QLineEdit* article_end_;
  QLineEdit* url_prefix_;
  QLineEdit* url_suffix_;
  QLineEdit* title_start_;
  QLineEdit* title_end_;
  QLineEdit* body_start_;
  QLineEdit* body_end_;
  QCheckBox* remove_tags_;
  QCheckBox* remove_texts_;
  QLineEdit* removed_texts_;
  QLineEdit* save_path_;
  QCheckBox* access_;
  QLineEdit* limit_;
  QCheckBox* random_pause_;
  QLineEdit* pause_from_;
  QLineEdit* pause_to_;
  QComboBox* charset_;
  QPushButton* start_;
};

class PageSourceWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("网页代码查看器");
  PageSourceWindow(const ui::ProgramContext& context, QWidget* owner);
  ~PageSourceWindow() override;

 private:
  void Read();
  void Find();
  void ApplyView();

  std::unique_ptr<WebSession> own_session_;
  QLineEdit* address_;
  QComboBox* charset_;
  QPushButton* read_;
  QCheckBox* browser_view_;
  QLineEdit* target_;
  QCheckBox* ignore_case_;
  QPlainTextEdit* code_;
  // Stays null until browser view is first turned on; ApplyView then creates it and adds it to the
  // layout.
  QWebEngineView* browser_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_UI_ARTICLE_WINDOWS_H_
