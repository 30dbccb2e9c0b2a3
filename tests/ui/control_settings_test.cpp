/*
 * Checks the functions that save widget states into a SettingsStore and restore them from it. init
 * opens a fresh ini file in the temporary folder and selects a section, and cleanup closes and
 * deletes the file, so each test starts empty. Check boxes and menu items are keyed by their
 * caption in the selected section. Window placement goes into a section named after the window
 * plus ".尺寸", and a restored placement is brought fully onto the primary screen or centred there.
 */
#include "ui/control_settings.h"

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>
#include <QtTest>
#include <filesystem>

#include "settings/settings_store.h"

namespace brenvo {

class ControlSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The process id in the name keeps parallel runs apart; the file is removed first so no
    // earlier state leaks in.
    path_ = std::filesystem::temp_directory_path() /
            ("brenvo_controls_" + std::to_string(::getpid()) + ".ini");
    std::filesystem::remove(path_);
    QVERIFY(store_.Open(path_));
    // Check boxes, radio buttons and menu items are read and written in whichever section is
    // selected here.
    store_.SelectSection("文章标题_来源");
  }
  void cleanup() {
    store_.Close();
    std::filesystem::remove(path_);
  }

  void CheckBoxIsKeyedByItsCaption() {
    QCheckBox box(QStringLiteral("去掉首行"));
    box.setChecked(true);
    QVERIFY(SaveCheckBox(store_, box));
    // A checked box is stored as the text "真", not as a number.
    QCOMPARE(QString::fromStdString(store_.ReadText("去掉首行", "")), QStringLiteral("真"));

    QCheckBox twin(QStringLiteral("去掉首行"));  // same caption, same key
    QVERIFY(RestoreCheckBox(store_, twin));
    QVERIFY(twin.isChecked());

    QCheckBox fresh(QStringLiteral("从未保存"));
    fresh.setChecked(true);  // a missing key keeps the current state
    // Restoring a key that was never written still succeeds and leaves the box as it was.
    QVERIFY(RestoreCheckBox(store_, fresh));
    QVERIFY(fresh.isChecked());
  }

  void RestoringARadioButtonLeavesItsGroupAlone() {
    QWidget group;
    auto* first = new QRadioButton(QStringLiteral("文章首行"), &group);
    auto* second = new QRadioButton(QStringLiteral("随机提取"), &group);
    store_.WriteBool("文章首行", false);
    first->setChecked(true);
    // A stored false unchecks the button and returns false, and the sibling stays unchecked rather
    // than being checked in its place.
    QVERIFY(!RestoreRadioButton(store_, *first));
    QVERIFY(!first->isChecked());
    QVERIFY(!second->isChecked());
    store_.WriteBool("文章首行", true);
    QVERIFY(RestoreRadioButton(store_, *first));
    // Restoring does not switch off the group's exclusivity.
    QVERIFY(first->autoExclusive());
  }

  void MenuItemKeepsLeadingBlanksAndDropsMnemonics() {
    QAction item(QStringLiteral("    仅限启用了“调用完毕进入休眠”的元素"));
    item.setCheckable(true);
    item.setChecked(true);
    QVERIFY(SaveMenuCheck(store_, item));
    // The key is the caption exactly, leading blanks included.
    QVERIFY(store_.ReadBool("    仅限启用了“调用完毕进入休眠”的元素", false));

    QAction mnemonic(QStringLiteral("增强设置(&S) && 更多"));
    mnemonic.setCheckable(true);
    QVERIFY(SaveMenuCheck(store_, mnemonic));
    // The key drops the single "&" and turns "&&" into "&"; reading with default true proves a
    // false was written under that key.
    QVERIFY(!store_.ReadBool("增强设置(S) & 更多", true));
    mnemonic.setChecked(true);
    // The stored false is applied to the action, which had just been checked.
    QVERIFY(!RestoreMenuCheck(store_, mnemonic));
    QVERIFY(!mnemonic.isChecked());
  }

  void PlacementOffEveryScreenOrNeverSavedOpensCentred() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Saved on a screen that is gone, or with the title bar above the screen, or never.
    const QRect placements[] = {QRect(screen.right() + 500, 40, 300, 200),
                                QRect(40, screen.top() - 10, 300, 200), QRect()};
    for (const QRect& saved : placements) {
      if (saved.isValid()) {
        QWidget window;
        window.setGeometry(saved);
        SaveWindowPlacement(store_, window, "帮助");
      }
      QWidget restored;
      restored.resize(300, 200);
      RestoreWindowPlacement(store_, restored, saved.isValid() ? "帮助" : "从未保存");
      QVERIFY2(screen.contains(restored.frameGeometry()),
               qPrintable(QStringLiteral("%1,%2").arg(restored.x()).arg(restored.y())));
      // Each of the three cases opens centred on the available area.
      QCOMPARE(restored.frameGeometry().center(), screen.center());
    }
    // A saved rectangle running off the bottom is moved up, whole.
    QWidget low;
    low.setGeometry(20, screen.bottom() - 50, 300, 200);
    SaveWindowPlacement(store_, low, "帮助");
    QWidget restored;
    RestoreWindowPlacement(store_, restored, "帮助");
    // Saved top is bottom-50 with height 200, so the window would run 149 pixels past the screen;
    // it is moved up to top bottom-199, whose last row is screen.bottom().
    QCOMPARE(restored.frameGeometry(), QRect(20, screen.bottom() - 199, 300, 200));
  }

  // A window closed and opened again and again stays exactly where it was, frame and all,
  // although its frame is not known before it first shows.
  void PlacementDoesNotDriftOverRestarts() {
    QRect first;
    for (int start = 0; start < 4; ++start) {
      QWidget window;
      if (start == 0) {
        window.resize(320, 240);
        window.move(50, 60);
      } else {
        RestoreWindowPlacement(store_, window, "漂移");
      }
      // Showing creates the real frame; only then is frameGeometry comparable across starts.
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      if (start == 0) first = window.frameGeometry();
      QCOMPARE(window.frameGeometry(), first);
      SaveWindowPlacement(store_, window, "漂移");
    }
    store_.SelectSection("漂移.尺寸");
    // The section holds the frame's top and height, so restoring and saving again adds no
    // title-bar offset.
    QCOMPARE(store_.ReadNumber("顶边", -1), std::int64_t{first.top()});
    QCOMPARE(store_.ReadNumber("高度", -1), std::int64_t{first.height()});
  }

  void PlacementRoundTripsAndMaximisedKeepsTheRectangle() {
    QWidget window;
    window.setGeometry(40, 50, 300, 200);
    SaveWindowPlacement(store_, window, "");
    // An empty window name maps to "主界面.尺寸", and saving leaves that section selected for the
    // writes below.
    QCOMPARE(QString::fromStdString(store_.CurrentSection()), QStringLiteral("主界面.尺寸"));

    QWidget other;
    other.setGeometry(1, 2, 100, 100);
    RestoreWindowPlacement(store_, other, "");
    QCOMPARE(other.frameGeometry(), window.frameGeometry());

    // Writing 位置 as 3 into that section is what makes the next restore maximise.
    store_.WriteNumber("位置", 3);
    QWidget maximised;
    maximised.setGeometry(5, 6, 120, 110);
    const QRect before = maximised.geometry();
    RestoreWindowPlacement(store_, maximised, "");
    QVERIFY(maximised.windowState() & Qt::WindowMaximized);
    // An unshown widget may have no valid normalGeometry, so geometry stands in; either way the
    // old rectangle is kept.
    QCOMPARE(
        maximised.normalGeometry().isValid() ? maximised.normalGeometry() : maximised.geometry(),
        before);
  }

 private:
  std::filesystem::path path_;
  SettingsStore store_;
};

}  // namespace brenvo

QTEST_MAIN(brenvo::ControlSettingsTest)
#include "control_settings_test.moc"
