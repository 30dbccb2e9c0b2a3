/*
 * Declares the four URL tool windows, each a ToolWindow whose kTitle its constructor sets as the
 * window title. The constructors build all the widgets and connect every handler; only
 * ShortUrlWindow adds a destructor and a Generate method, since it alone runs background work. The
 * member pointers point at widgets placed in the window's layouts.
 */
#ifndef BRENVO_WEB_UI_URL_TOOL_WINDOWS_H_
#define BRENVO_WEB_UI_URL_TOOL_WINDOWS_H_

// The four small URL tools that compute in one step or fetch a short list: the short URL
// generator, the URL encoding converter, the URL obfuscator and the URL parameter comparer.

#include <QString>

#include "ui/tool_window.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace brenvo {

class ShortUrlWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("缩短网址生成器");
  ShortUrlWindow(const ui::ProgramContext& context, QWidget* owner);
  ~ShortUrlWindow() override;

 private:
  // Starts a fetch over the address lines, or stops the one that is running.
  void Generate();

  QPlainTextEdit* addresses_;
  QPlainTextEdit* results_;
  QRadioButton* baidu_;
  QRadioButton* cnzz_;
  QRadioButton* baid_;
  QPushButton* button_;
};

class UrlCodecWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  // The title shown, unlike the name handed to ToolWindow, tells the user that a right click on a
  // button shows its help.
  static inline const QString kTitle = QStringLiteral("URL 编码转换器 - 右击按钮有帮助");
  UrlCodecWindow(const ui::ProgramContext& context, QWidget* owner);

 private:
  QPlainTextEdit* source_;
  QPlainTextEdit* result_;
  QCheckBox* utf8_;
  QCheckBox* keep_;
};

class UrlObfuscatorWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("URL 网址加密器");
  UrlObfuscatorWindow(const ui::ProgramContext& context, QWidget* owner);

 private:
  QPlainTextEdit* addresses_;
  QPlainTextEdit* results_;
  QCheckBox* utf8_;
  QCheckBox* keep_dot_;
  QCheckBox* keep_slash_;
  QComboBox* marker_;
};

class UrlCompareWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("URL参数比较器 - 比较两个URL参数的不同点");
  UrlCompareWindow(const ui::ProgramContext& context, QWidget* owner);

 private:
  QPlainTextEdit* url1_;
  QPlainTextEdit* url2_;
  // Its item index is cast to UrlDecodeMode, so the items must follow that enum's order.
  QComboBox* decode_;
  QCheckBox* names_;
  QCheckBox* values_;
  QPlainTextEdit* same1_;
  QPlainTextEdit* different1_;
  QPlainTextEdit* same2_;
  QPlainTextEdit* different2_;
};

}  // namespace brenvo

#endif  // BRENVO_WEB_UI_URL_TOOL_WINDOWS_H_
