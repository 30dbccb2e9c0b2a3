#ifndef BRENVO_REGEX_ASSISTANT_UI_INPUT_DIALOG_H_
#define BRENVO_REGEX_ASSISTANT_UI_INPUT_DIALOG_H_

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace brenvo::ui {

struct InputDialogOptions {
  QString prompt;  // empty: "请输入数据：" (edit) or "以下为信息详情：" (read-only)
  QString title;   // empty: "Brenvo："
  QString initial;
  int editor_height = 120;  // minimum height of the editor in pixels
  bool read_only = false;
  bool scroll_bars = true;
  int margin = 5;
};

struct InputDialogResult {
  bool accepted = false;
  QString text;
};

// The modal editor that asks for a longer text (the column template, for instance): a
// prompt, an editor and buttons to fill it from files, the clipboard or its first value.
class InputDialog : public QDialog {
  Q_OBJECT
 public:
  InputDialog(const InputDialogOptions& options, QWidget* parent = nullptr);

  static InputDialogResult Run(QWidget* parent, const InputDialogOptions& options);

  // For tests: the next Run returns this at once without showing anything, and its prompt
  // is kept for LastPrompt().
  static void SetNextResult(const InputDialogResult& result);
  static QString LastPrompt();

  QString Text() const;

 public slots:
  void done(int result) override;

 private:
  void AppendFiles(bool contents);

  InputDialogOptions options_;
  QPlainTextEdit* editor_;
};

}  // namespace brenvo::ui

#endif  // BRENVO_REGEX_ASSISTANT_UI_INPUT_DIALOG_H_
