#ifndef BRENVO_UI_DIALOGS_H_
#define BRENVO_UI_DIALOGS_H_

// Every message box, file chooser and folder chooser of the programs goes through here, so
// that a test can answer them in advance instead of a person.

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace brenvo::ui {

class Dialogs {
 public:
  // The title of the programs' own information messages, and of messages given no title.
  static inline const QString kProgramTitle = QStringLiteral("Brenvo：");
  static inline const QString kDefaultTitle = QStringLiteral("信息：");

  // Every text is shown as plain text, never taken for markup.

  // An information message with the programs' title.
  static void Inform(QWidget* parent, const QString& text);
  // A message with the given title (kDefaultTitle when empty) and icon.
  static void Show(QWidget* parent, const QString& text, const QString& title = {},
                   QMessageBox::Icon icon = QMessageBox::Information);
  // A question; returns the button chosen (Cancel or No when the box is closed).
  static QMessageBox::StandardButton Ask(QWidget* parent, const QString& text,
                                         const QString& title = {},
                                         QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                                QMessageBox::No,
                                         QMessageBox::Icon icon = QMessageBox::Question);

  // Choosers; an empty result (or list) means the user cancelled.
  static QString OpenFile(QWidget* parent, const QString& title, const QString& dir = {},
                          const QString& filters = {});
  static QStringList OpenFiles(QWidget* parent, const QString& title, const QString& dir = {},
                               const QString& filters = {});
  static QString SaveFile(QWidget* parent, const QString& title, const QString& dir = {},
                          const QString& filters = {});
  static QString ChooseFolder(QWidget* parent, const QString& title, const QString& dir = {});
  // A one-line input box with its initial text; an empty result means the user cancelled.
  static QString AskText(QWidget* parent, const QString& prompt, const QString& initial = {},
                         const QString& title = {});

  // For tests. While answering for the user, nothing is shown: a question takes the next
  // queued answer (else Cancel), a chooser the next queued path (else nothing), and every
  // message is recorded.
  static void AnswerForUser(bool on);
  static void SetNextAnswer(QMessageBox::StandardButton answer);
  static void SetNextPaths(const QStringList& paths);
  // The next input box's answer (else nothing).
  static void SetNextText(const QString& text);
  static QStringList ShownMessages();  // "title|text" of each message and question
  static void ClearShownMessages();
};

}  // namespace brenvo::ui

#endif  // BRENVO_UI_DIALOGS_H_
