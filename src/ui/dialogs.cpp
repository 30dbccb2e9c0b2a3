#include "ui/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QQueue>

namespace brenvo::ui {
namespace {

struct TestAnswers {
  bool on = false;
  QQueue<QMessageBox::StandardButton> answers;
  QQueue<QStringList> paths;
  QQueue<QString> texts;
  QStringList shown;
};

TestAnswers& Answers() {
  static TestAnswers answers;
  return answers;
}

QString TitleOr(const QString& title) { return title.isEmpty() ? Dialogs::kDefaultTitle : title; }

// Message texts are shown as they are: a text that holds "<head>" or "<b>" is no markup.
QMessageBox::StandardButton Exec(QMessageBox::Icon icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons, QWidget* parent) {
  QMessageBox box(icon, TitleOr(title), QString(), buttons, parent);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QStringList NextPaths() {
  TestAnswers& t = Answers();
  return t.paths.isEmpty() ? QStringList() : t.paths.dequeue();
}

}  // namespace

void Dialogs::Inform(QWidget* parent, const QString& text) {
  Show(parent, text, kProgramTitle, QMessageBox::Information);
}

void Dialogs::Show(QWidget* parent, const QString& text, const QString& title,
                   QMessageBox::Icon icon) {
  if (Answers().on) {
    Answers().shown << TitleOr(title) + "|" + text;
    return;
  }
  Exec(icon, title, text, QMessageBox::Ok, parent);
}

QMessageBox::StandardButton Dialogs::Ask(QWidget* parent, const QString& text, const QString& title,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::Icon icon) {
  TestAnswers& t = Answers();
  if (t.on) {
    t.shown << TitleOr(title) + "|" + text;
    return t.answers.isEmpty() ? QMessageBox::Cancel : t.answers.dequeue();
  }
  return Exec(icon, title, text, buttons, parent);
}

QString Dialogs::OpenFile(QWidget* parent, const QString& title, const QString& dir,
                          const QString& filters) {
  if (Answers().on) return NextPaths().value(0);
  return QFileDialog::getOpenFileName(parent, title, dir, filters);
}

QStringList Dialogs::OpenFiles(QWidget* parent, const QString& title, const QString& dir,
                               const QString& filters) {
  if (Answers().on) return NextPaths();
  return QFileDialog::getOpenFileNames(parent, title, dir, filters);
}

QString Dialogs::SaveFile(QWidget* parent, const QString& title, const QString& dir,
                          const QString& filters) {
  if (Answers().on) return NextPaths().value(0);
  return QFileDialog::getSaveFileName(parent, title, dir, filters);
}

QString Dialogs::ChooseFolder(QWidget* parent, const QString& title, const QString& dir) {
  if (Answers().on) return NextPaths().value(0);
  return QFileDialog::getExistingDirectory(parent, title, dir);
}

QString Dialogs::AskText(QWidget* parent, const QString& prompt, const QString& initial,
                        const QString& title) {
  TestAnswers& t = Answers();
  if (t.on) {
    t.shown.append(TitleOr(title) + QStringLiteral("|") + prompt);
    return t.texts.isEmpty() ? QString() : t.texts.dequeue();
  }
  bool ok = false;
  const QString text =
      QInputDialog::getText(parent, TitleOr(title), prompt, QLineEdit::Normal, initial, &ok);
  return ok ? text : QString();
}

void Dialogs::AnswerForUser(bool on) {
  Answers() = TestAnswers();
  Answers().on = on;
}

void Dialogs::SetNextAnswer(QMessageBox::StandardButton answer) {
  Answers().answers.enqueue(answer);
}

void Dialogs::SetNextPaths(const QStringList& paths) { Answers().paths.enqueue(paths); }

void Dialogs::SetNextText(const QString& text) { Answers().texts.enqueue(text); }

QStringList Dialogs::ShownMessages() { return Answers().shown; }

void Dialogs::ClearShownMessages() { Answers().shown.clear(); }

}  // namespace brenvo::ui
