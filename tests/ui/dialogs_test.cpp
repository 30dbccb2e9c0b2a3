#include <QtTest>

#include "ui/dialogs.h"

using brenvo::ui::Dialogs;

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { Dialogs::AnswerForUser(true); }
  void cleanup() { Dialogs::AnswerForUser(false); }

  void questionsTakeQueuedAnswersThenCancel() {
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    QCOMPARE(Dialogs::Ask(nullptr, "保存吗？"), QMessageBox::Yes);
    QCOMPARE(Dialogs::Ask(nullptr, "再问"), QMessageBox::Cancel);
    QCOMPARE(Dialogs::ShownMessages(), QStringList({"信息：|保存吗？", "信息：|再问"}));
  }

  void messagesAreRecordedWithTheirTitles() {
    Dialogs::Inform(nullptr, "完成");
    Dialogs::Show(nullptr, "错误", "标题");
    QCOMPARE(Dialogs::ShownMessages(), QStringList({"Brenvo：|完成", "标题|错误"}));
  }

  void choosersTakeQueuedPathsThenNothing() {
    Dialogs::SetNextPaths({"/tmp/a.txt", "/tmp/b.txt"});
    Dialogs::SetNextPaths({"/tmp/dir"});
    QCOMPARE(Dialogs::OpenFiles(nullptr, "选择"), QStringList({"/tmp/a.txt", "/tmp/b.txt"}));
    QCOMPARE(Dialogs::ChooseFolder(nullptr, "目录"), QString("/tmp/dir"));
    QVERIFY(Dialogs::OpenFile(nullptr, "再选").isEmpty());
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
