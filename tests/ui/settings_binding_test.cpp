/*
 * Exercises SettingsBinding, which copies control states and plain variables to and from a
 * SettingsStore. Each test opens a store on an INI file in a temporary folder. It then writes
 * through one binding and reads the values back through another, or it writes keys straight into
 * the store and restores from them. The Controls struct builds the binding chain that most tests
 * share. The key-order test needs no store, because the chain alone fixes the keys.
 */
#include <QtTest>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "core/file_io.h"
#include "settings/settings_store.h"
#include "ui/settings_binding.h"

using brenvo::SettingsStore;
using brenvo::ui::SettingsBinding;

namespace {

// A small window's controls and the one binding list that saves and restores them.
struct Controls {
  // These constructor values are what the missing-keys test expects to survive a Restore that
  // finds no stored key.
  QLineEdit path{"C:\\原创文章\\"};
  QPlainTextEdit words{"甲\n乙"};
  QComboBox mode;
  QPushButton list{"库列表.."};
  QCheckBox clean{"清除标题中的非文字符号"};
  QRadioButton first{"文章首行"};
  QRadioButton random{"随机提取"};
  QRadioButton skip{"跳过该篇生成"};
  QRadioButton rename{"自动递进改名"};
  QRadioButton overwrite{"覆盖旧文件"};
  QAction copy{"预览时自动复制内容", nullptr};
  SettingsBinding binding;

  Controls() {
    mode.addItems({"GBK", "UTF-8"});
    copy.setCheckable(true);
    // Tag binds this dynamic "tag" property, so "a.mdb" is the value a Restore must leave in place
    // when the key is absent.
    list.setProperty("tag", "a.mdb");
    // Section sets the section for every entry after it until the next Section. Check, Either and
    // Group name no key, and the Keys test expects their keys to come from the control texts.
    binding.Section("面板")
        .Text("保存目录", &path)
        .Text("词组", &words)
        .Text("编码", &mode)
        .Tag("库列表", &list)
        .Check(&clean)
        .Either(&first, &random)
        .Section("重复")
        .Group({&skip, &rename, &overwrite}, {&skip, &overwrite, &rename})
        .Check(&copy);
  }
};

}  // namespace

class SettingsBindingTest : public QObject {
  Q_OBJECT

 private slots:
  // The first Controls saves and is destroyed before a fresh one restores, so every value checked
  // below can only have come through the store.
  void savedValuesComeBackUnderTheSameKeys() {
    QTemporaryDir dir;
    SettingsStore store;
    QVERIFY(store.Open(brenvo::PathFromUtf8(dir.filePath("t.ini").toStdString())));
    {
      Controls c;
      c.path.setText("/home/u/文章/");
      c.words.setPlainText("一\n二\n三");
      c.mode.setCurrentIndex(1);
      // The CR LF inside the tag must come back unchanged rather than being folded a second time.
      c.list.setProperty("tag", "x.mdb\r\ny.mdb");
      c.clean.setChecked(true);
      c.random.setChecked(true);
      // Only which radio button ends up checked is compared, not the form the group is stored in.
      c.overwrite.setChecked(true);
      c.copy.setChecked(true);
      c.binding.Save(store);
    }
    Controls fresh;
    fresh.binding.Restore(store);
    QCOMPARE(fresh.path.text(), QString("/home/u/文章/"));
    QCOMPARE(fresh.words.toPlainText(), QString("一\n二\n三"));
    QCOMPARE(fresh.mode.currentText(), QString("UTF-8"));
    QCOMPARE(fresh.list.property("tag").toString(), QString("x.mdb\r\ny.mdb"));
    QVERIFY(fresh.clean.isChecked());
    QVERIFY(!fresh.first.isChecked());
    QVERIFY(fresh.random.isChecked());
    QVERIFY(fresh.overwrite.isChecked());
    QVERIFY(!fresh.skip.isChecked());
    QVERIFY(fresh.copy.isChecked());
    // Multi-line text is stored folded with CR LF, as the other programs read it.
    store.SelectSection("面板");
    QCOMPARE(QString::fromStdString(store.ReadText("词组", "")), QString("一\r\n二\r\n三"));
  }

  // Only "保存目录" is written, so every other control keeps its constructor value. The checkbox set
  // before Restore also stays checked.
  void missingKeysLeaveTheControlsAsBuilt() {
    QTemporaryDir dir;
    SettingsStore store;
    QVERIFY(store.Open(brenvo::PathFromUtf8(dir.filePath("t.ini").toStdString())));
    store.SelectSection("面板");
    store.WriteText("保存目录", "/saved/");
    Controls c;
    c.clean.setChecked(true);
    c.binding.Restore(store);
    QCOMPARE(c.path.text(), QString("/saved/"));
    QCOMPARE(c.words.toPlainText(), QString("甲\n乙"));
    QCOMPARE(c.list.property("tag").toString(), QString("a.mdb"));
    QVERIFY(c.clean.isChecked());
  }

  // The binding here holds plain variables and takes its section from the constructor instead of
  // from Section.
  void valuesKeptOutsideTheControlsUseTheSettingsTextForms() {
    QTemporaryDir dir;
    SettingsStore store;
    QVERIFY(store.Open(brenvo::PathFromUtf8(dir.filePath("t.ini").toStdString())));
    std::int64_t left = -120;
    std::string folder = "/home/u/提取";
    SettingsBinding binding("窗口");
    binding.Number("窗口左边", &left).Text("提取路径", &folder);
    binding.Save(store);
    // The stored file must hold the number as its text "-120" exactly once.
    QCOMPARE(QByteArray::fromStdString(store.Bytes()).count("-120"), 1);
    left = 0;
    folder.clear();
    binding.Restore(store);
    QCOMPARE(left, std::int64_t{-120});
    QCOMPARE(folder, std::string("/home/u/提取"));
    // A stored text that is not a number reads as 0, as every stored number does.
    store.SelectSection("窗口");
    // Overwriting the number's key with non-numeric text checks how Restore parses it.
    store.WriteText("窗口左边", "abc");
    binding.Restore(store);
    QCOMPARE(left, std::int64_t{0});
  }

  void keysAreListedInTheOrderOfTheFirstWrites() {
    Controls c;
    QCOMPARE(c.binding.Keys(),
             std::vector<std::string>({"面板/保存目录", "面板/词组", "面板/编码", "面板/库列表",
                                       "面板/清除标题中的非文字符号", "面板/文章首行",
                                       "重复/跳过该篇生成|自动递进改名|覆盖旧文件",
                                       "重复/预览时自动复制内容"}));
  }
};

QTEST_MAIN(SettingsBindingTest)
#include "settings_binding_test.moc"
