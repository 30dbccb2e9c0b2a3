#ifndef BRENVO_TESTS_SUPPORT_GUI_HELPERS_H_
#define BRENVO_TESTS_SUPPORT_GUI_HELPERS_H_

// What the window tests do to a window: find a control by its object name, click it, type
// into it, and answer the messages and choosers it shows instead of a person.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "ui/background_job.h"
#include "ui/dialogs.h"

namespace brenvo::testing_support {

// Names are UTF-8 literals or QStrings.

// The descendant of `root` named `name` of type T. A test that asks for a control that is not
// there stops at once with the name and the type it looked for, not with a null pointer
// somewhere later.
template <typename T = QWidget>
T* Find(const QObject& root, const QString& name) {
  T* found = root.findChild<T*>(name);
  if (found == nullptr) {
    qFatal("no %s named \"%s\" under \"%s\"", T::staticMetaObject.className(), qPrintable(name),
           qPrintable(root.objectName()));
  }
  return found;
}

// Clicks the control named `name`: a button or a menu item as the user's left click does
// (also while the window is not shown); anything else, or another mouse button, by a real
// click with the given keys held.
inline void Click(const QObject& root, const QString& name, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers keys = {}) {
  QObject* control = Find<QObject>(root, name);
  if (button == Qt::LeftButton && keys == Qt::NoModifier) {
    if (auto* push = qobject_cast<QAbstractButton*>(control)) {
      push->click();
      return;
    }
    if (auto* item = qobject_cast<QAction*>(control)) {
      item->trigger();
      return;
    }
  }
  auto* widget = qobject_cast<QWidget*>(control);
  if (widget == nullptr) qFatal("\"%s\" cannot be clicked", qPrintable(name));
  QTest::mouseClick(widget, button, keys);
}

// Types `text` into the control key by key, as the user does.
inline void Type(const QObject& root, const QString& name, const QString& text) {
  QTest::keyClicks(Find<QWidget>(root, name), text);
}

// Replaces the whole text of a line edit, a multi-line box or an editable combo box at once.
inline void SetText(const QObject& root, const QString& name, const QString& text) {
  QWidget* control = Find<QWidget>(root, name);
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->setText(text);
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
    box->setPlainText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable()) {
    combo->setEditText(text);
  } else {
    qFatal("\"%s\" holds no text to set", qPrintable(name));
  }
}

// Waits for `job` to finish when it runs, on its own Finished signal (after its completion
// has run): never on time or on a caption, so that a busy machine only makes it slower.
// `limit_ms` only bounds a job that would never end; false when it ran out.
inline bool WaitForJob(ui::BackgroundJob& job, int limit_ms = 60000) {
  while (job.IsRunning()) {
    QSignalSpy finished(&job, &ui::BackgroundJob::Finished);
    if (!finished.wait(limit_ms)) return false;
  }
  return true;
}

// The same for every background job of `root` and its children, until none runs (a job
// whose completion starts another is waited for again).
inline bool WaitForJobs(const QObject& root, int limit_ms = 60000) {
  for (bool waited = true; waited;) {
    waited = false;
    for (ui::BackgroundJob* job : root.findChildren<ui::BackgroundJob*>()) {
      if (!job->IsRunning()) continue;
      if (!WaitForJob(*job, limit_ms)) return false;
      waited = true;
    }
  }
  return true;
}

// While it lives, the program's messages, questions and choosers are answered by the test
// (ui::Dialogs::SetNextAnswer, SetNextPaths) and recorded, starting from an empty record.
class AnsweredDialogs {
 public:
  AnsweredDialogs() { ui::Dialogs::AnswerForUser(true); }
  ~AnsweredDialogs() { ui::Dialogs::AnswerForUser(false); }
  AnsweredDialogs(const AnsweredDialogs&) = delete;
  AnsweredDialogs& operator=(const AnsweredDialogs&) = delete;
};

// Whether a message or question whose "title|text" contains `part` has been shown.
inline bool WasShown(const QString& part) {
  for (const QString& shown : ui::Dialogs::ShownMessages()) {
    if (shown.contains(part)) return true;
  }
  return false;
}

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_SUPPORT_GUI_HELPERS_H_
