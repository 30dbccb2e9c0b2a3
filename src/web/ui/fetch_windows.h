#ifndef BRENVO_WEB_UI_FETCH_WINDOWS_H_
#define BRENVO_WEB_UI_FETCH_WINDOWS_H_

// The two URL tools that talk to servers on the shared session: the POST sender (a browser
// tab and a request console) and the page title reader.

#include <QString>
#include <memory>

#include "ui/tool_window.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWebEngineView;

namespace brenvo {

class WebSession;

class PostSenderWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("POST调试发送器");
  PostSenderWindow(const ui::ProgramContext& context, QWidget* owner);
  ~PostSenderWindow() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Send();
  void Visit(const QString& address);
  void EnsureBrowser();
  WebSession& Session();

  std::unique_ptr<WebSession> own_session_;  // when the program gives none
  QTabWidget* tabs_;
  QWidget* browser_tab_;
  QWebEngineView* browser_ = nullptr;
  QLineEdit* browser_address_;
  QLineEdit* address_;
  QPlainTextEdit* data_;
  QPlainTextEdit* protocol_;
  QComboBox* encoding_;
  QComboBox* mode_;
  QCheckBox* check_;
  QLineEdit* check_text_;
  QComboBox* reply_encoding_;
  QPushButton* button_;
  QPlainTextEdit* reply_;
};

class TitleReaderWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("网页标题读取器");
  TitleReaderWindow(const ui::ProgramContext& context, QWidget* owner);
  ~TitleReaderWindow() override;

 private:
  void Read();
  WebSession& Session();

  std::unique_ptr<WebSession> own_session_;
  QPlainTextEdit* addresses_;
  QPlainTextEdit* results_;
  QComboBox* encoding_;
  QLineEdit* pause_;
  QLineEdit* template_;
  QPushButton* button_;
};

}  // namespace brenvo

#endif  // BRENVO_WEB_UI_FETCH_WINDOWS_H_
