/*
 * Checks Dialogs in its answer-for-user mode, where questions take queued answers, choosers take
 * queued paths, and each message is recorded as "title|text" instead of shown. Some tests switch
 * that mode off through ShowAndAnswer, to open a real message box, inspect it and click a button.
 * Others install the Chinese Qt translations and check button captions and file-type names.
 */
#include <QAbstractButton>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QtTest>

#include "ui/dialogs.h"
#include "ui/qt_translations.h"

using brenvo::ui::Dialogs;

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every test starts in answer-for-user mode; cleanup switches it off again, as ShowAndAnswer
  // also does.
  void init() { Dialogs::AnswerForUser(true); }
  void cleanup() { Dialogs::AnswerForUser(false); }

  void questionsTakeQueuedAnswersThenCancel() {
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    QCOMPARE(Dialogs::Ask(nullptr, "保存吗？"), QMessageBox::Yes);
    // With the queue empty, a question is answered Cancel.
    QCOMPARE(Dialogs::Ask(nullptr, "再问"), QMessageBox::Cancel);
    // Questions are recorded under the default title "信息：".
    QCOMPARE(Dialogs::ShownMessages(), QStringList({"信息：|保存吗？", "信息：|再问"}));
  }

  void messagesAreRecordedWithTheirTitles() {
    Dialogs::Inform(nullptr, "完成");
    Dialogs::Show(nullptr, "错误", "标题");
    // Inform uses the default title "Brenvo："; the third argument of Show replaces the title.
    QCOMPARE(Dialogs::ShownMessages(), QStringList({"Brenvo：|完成", "标题|错误"}));
  }

  // Shows a real box: `look` sees it on the screen, then `answer` is clicked.
  static QMessageBox::StandardButton ShowAndAnswer(
      const std::function<QMessageBox::StandardButton()>& show,
      const std::function<void(QMessageBox&)>& look, QMessageBox::StandardButton answer) {
    // Off, so a real modal box opens and blocks in its own event loop.
    Dialogs::AnswerForUser(false);
    // The zero-delay timer fires inside that loop after show() opened the box; the captured
    // references live because show() returns only after the click.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Nothing modal is showing, so nothing is inspected or clicked.
      if (!box) return;
      look(*box);
      box->button(answer)->click();
    });
    return show();
  }

  void messageTextsAreShownAsPlainText() {
    // The text of a help message that a rich-text label would cut at "<head>".
    const QString text =
        QStringLiteral("首先按文件头识别，其次按网页<head>里的<meta>标记，最后按内容");
    for (bool question : {false, true}) {
      QString shown;
      Qt::TextFormat format = Qt::AutoText;
      const auto chosen = ShowAndAnswer(
          [&] {
            if (question) return Dialogs::Ask(nullptr, text);
            Dialogs::Show(nullptr, text);
            return QMessageBox::Ok;
          },
          [&](QMessageBox& box) {
            // "qt_msgbox_label" is the object name of the label inside a QMessageBox.
            auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            shown = label->text();
            format = label->textFormat();
          },
          question ? QMessageBox::No : QMessageBox::Ok);
      QCOMPARE(chosen, question ? QMessageBox::No : QMessageBox::Ok);
      QCOMPARE(shown, text);
      // Plain text keeps "<head>" and all that follows it visible.
      QCOMPARE(format, Qt::PlainText);
    }
  }

  void standardButtonsSpeakChineseWithQtsTranslations() {
    QVERIFY(brenvo::ui::InstallChineseQtTranslations(*QCoreApplication::instance()));
    QStringList captions;
    ShowAndAnswer(
        [&] {
          // The empty braces keep the default title while the three buttons are given explicitly.
          return Dialogs::Ask(nullptr, QStringLiteral("保存吗？"), {},
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        },
        [&](QMessageBox& box) {
          for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            captions << box.button(button)->text();
          }
        },
        QMessageBox::Cancel);
    QCOMPARE(captions.size(), 3);
    // Only the leading word is checked, so anything after it in the caption is allowed.
    QVERIFY2(captions[0].startsWith(QStringLiteral("是")), qPrintable(captions.join('|')));
    QVERIFY2(captions[1].startsWith(QStringLiteral("否")), qPrintable(captions.join('|')));
    QVERIFY2(captions[2].startsWith(QStringLiteral("取消")), qPrintable(captions.join('|')));
  }

  // The file chooser's type column: folders, drives and the kinds of files in Chinese too.
  void fileChooserTypesSpeakChinese() {
    QVERIFY(brenvo::ui::InstallChineseQtTranslations(*QCoreApplication::instance()));
    QTemporaryDir dir;
    QFile text(dir.filePath("a.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("abc");
    text.close();
    const QFileIconProvider provider;
    QCOMPARE(provider.type(QFileInfo(dir.path())), QStringLiteral("文件夹"));
    // The root folder is typed as a drive.
    QCOMPARE(provider.type(QFileInfo(QStringLiteral("/"))), QStringLiteral("驱动器"));
    const QString kind = provider.type(QFileInfo(text.fileName()));
    // 0x4E00 is the first CJK Unified Ideograph, so the type must start with a Chinese character.
    QVERIFY2(!kind.isEmpty() && kind.at(0).unicode() >= 0x4E00, qPrintable(kind));
  }

  void choosersTakeQueuedPathsThenNothing() {
    // Queued lists are used in order, one whole list per chooser call: OpenFiles takes the first,
    // ChooseFolder the second, and OpenFile, finding none, returns empty.
    Dialogs::SetNextPaths({"/tmp/a.txt", "/tmp/b.txt"});
    Dialogs::SetNextPaths({"/tmp/dir"});
    QCOMPARE(Dialogs::OpenFiles(nullptr, "选择"), QStringList({"/tmp/a.txt", "/tmp/b.txt"}));
    QCOMPARE(Dialogs::ChooseFolder(nullptr, "目录"), QString("/tmp/dir"));
    QVERIFY(Dialogs::OpenFile(nullptr, "再选").isEmpty());
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
