#include "ui/list_editor.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "support/temp_folder.h"
#include "support/text_file_cases.h"
#include "ui/dialogs.h"

namespace brenvo {

using ui::Dialogs;

class ListEditorTest : public QObject {
  Q_OBJECT

 private:
  // Opens the editor and runs `steps` on it once it shows; `steps` must close it.
  std::optional<QString> Edit(const QString& initial, int file_buttons,
                              std::function<void(QDialog&)> steps) {
    QTimer::singleShot(0, this, [steps] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) qFatal("no list editor");
      steps(*dialog);
    });
    return EditList(initial, {}, {}, nullptr, file_buttons);
  }
  static void Click(QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(QString::fromUtf8(name));
    if (!button) qFatal("no button %s", name);
    button->click();
  }
  static QPlainTextEdit* List(QDialog& dialog) {
    return dialog.findChild<QPlainTextEdit*>(QStringLiteral("编辑框正文"));
  }

 private slots:
  void initTestCase() { Dialogs::AnswerForUser(true); }
  void init() { Dialogs::ClearShownMessages(); }

  // "恢复" puts the start value back, or says that there is none.
  void RestoreNeedsAStartValue() {
    const auto edited = Edit("甲\r\n乙", kNoFileButtons, [](QDialog& d) {
      List(d)->setPlainText(QStringLiteral("别的"));
      Click(d, "按钮恢复");
      Click(d, "按钮确定");
    });
    QCOMPARE(edited, std::optional<QString>(QStringLiteral("甲\r\n乙")));
    QVERIFY(Dialogs::ShownMessages().isEmpty());

    const auto empty = Edit({}, kNoFileButtons, [](QDialog& d) {
      List(d)->setPlainText(QStringLiteral("新"));
      Click(d, "按钮恢复");
      Click(d, "按钮确定");
    });
    QCOMPARE(empty, std::optional<QString>(QStringLiteral("新")));
    QCOMPARE(Dialogs::ShownMessages(), QStringList{QStringLiteral("Brenvo：|启动值为空！")});
  }

  // The close box asks before a changed list is given up; "否" keeps the editor open.
  void CloseBoxAsksOnlyWhenTheListChanged() {
    const auto unchanged = Edit("甲", kNoFileButtons, [](QDialog& d) { d.close(); });
    QCOMPARE(unchanged, std::nullopt);
    QVERIFY(Dialogs::ShownMessages().isEmpty());

    const auto changed = Edit("甲", kNoFileButtons, [](QDialog& d) {
      List(d)->setPlainText(QStringLiteral("乙"));
      Dialogs::SetNextAnswer(QMessageBox::No);
      d.close();
      QVERIFY(d.isVisible());
      Dialogs::SetNextAnswer(QMessageBox::Yes);
      d.close();
    });
    QCOMPARE(changed, std::nullopt);
    QCOMPARE(Dialogs::ShownMessages(),
             QStringList(2, QStringLiteral("Brenvo：|内容已被改动，是否要放弃？")));
  }

  // "内容" appends each chosen file's text, in whatever encoding it is, and "文件名" each
  // path, every one followed by a line end; a file that is not text is left out and listed
  // once at the end, never appended as garbage or cut at a zero byte.
  void FileButtonsAppendTextsAndPaths() {
    TempFolder folder;
    const auto cases = testing_support::TextFileCases();
    QStringList chosen;
    QString expected = QStringLiteral("头");
    QStringList refused;
    for (const auto& c : cases) {
      const QString path = QString::fromStdString(PathToUtf8(folder.Write(c.name, c.bytes)));
      chosen << path;
      if (c.text) {
        expected += QString::fromStdString(c.content) + QLatin1Char('\n');
      } else {
        refused << path;
      }
    }
    const auto plain = folder.Write("b.txt", "line");
    const QString b = QString::fromStdString(PathToUtf8(plain));
    const auto edited = Edit("头", kFileContents | kFileNames, [chosen, b](QDialog& d) {
      Dialogs::SetNextPaths(chosen);
      Click(d, "按钮文件");
      Dialogs::SetNextPaths({b});
      Click(d, "按钮文件名");
      Click(d, "按钮确定");
    });
    expected += b + QLatin1Char('\n');
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QCOMPARE(edited, std::optional<QString>(expected));
    QCOMPARE(Dialogs::ShownMessages().size(), 1);
    const QString message = Dialogs::ShownMessages().value(0);
    QVERIFY2(message.contains(QStringLiteral("未导入")), qPrintable(message));
    for (const QString& path : refused) QVERIFY2(message.contains(path), qPrintable(path));

    const auto hidden = Edit({}, kNoFileButtons, [](QDialog& d) {
      QVERIFY(d.findChild<QPushButton*>(QStringLiteral("按钮文件"))->isHidden());
      QVERIFY(d.findChild<QPushButton*>(QStringLiteral("按钮文件名"))->isHidden());
      Click(d, "按钮取消");
    });
    QCOMPARE(hidden, std::nullopt);
  }

  // One editor at a time; the title and prompt fall back to the program's.
  void OneEditorAtATimeWithDefaultTitleAndPrompt() {
    std::optional<QString> second = QStringLiteral("unset");
    const auto first = Edit("甲", kNoFileButtons, [&second](QDialog& d) {
      QCOMPARE(d.windowTitle(), QStringLiteral("Brenvo："));
      QCOMPARE(d.findChild<QPlainTextEdit*>(QStringLiteral("编辑框提示"))->toPlainText(),
               QStringLiteral("请输入数据："));
      second = EditList("乙", {}, {}, nullptr);
      Click(d, "按钮确定");
    });
    QCOMPARE(first, std::optional<QString>(QStringLiteral("甲")));
    QCOMPARE(second, std::nullopt);
  }
};

}  // namespace brenvo

QTEST_MAIN(brenvo::ListEditorTest)
#include "list_editor_test.moc"
