// The system desktop's request to the file manager, sent over a private message bus that the
// test starts: a stand-in for the freedesktop file manager receives ShowItems; without one,
// or without a bus, the folder is opened instead.
#include "ui/desktop.h"

#include <QDBusConnection>
#include <QProcess>
#include <QtTest>
#include <optional>

#include "support/temp_folder.h"
#include "ui/dialogs.h"

namespace brenvo {

// Answers org.freedesktop.FileManager1.ShowItems as a file manager does.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QStringList shown;

 public slots:
  void ShowItems(const QStringList& uris, const QString& startup_id) {
    Q_UNUSED(startup_id);
    shown << uris;
  }
};

// The system's desktop, except that what it would open is only recorded.
class OpenRecorder : public SystemDesktop {
 public:
  using SystemDesktop::SystemDesktop;
  bool Open(const QUrl& url) override {
    opened << url.toLocalFile();
    return true;
  }
  QStringList opened;
};

class DesktopTest : public QObject {
  Q_OBJECT

 private:
  TempFolder folder_;
  QProcess bus_;
  QString address_;
  const std::filesystem::path library_ =
      folder_.path() / PathFromUtf8("程序 数据") / PathFromUtf8("模板库1.EDB");

  QString LibraryPath() const { return QString::fromStdString(PathToUtf8(library_)); }
  QString FolderPath() const { return QString::fromStdString(PathToUtf8(library_.parent_path())); }

 private slots:
  void initTestCase() {
    // A bus of the test's own that starts no service on demand.
    const auto config = folder_.Write("bus.conf", R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + QString::fromStdString(config.string()),
                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted()) QSKIP("dbus-daemon is not installed");
    QTRY_VERIFY(bus_.canReadLine());
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    QVERIFY(address_.startsWith(QStringLiteral("unix:")));
  }

  void cleanupTestCase() {
    if (bus_.state() == QProcess::NotRunning) return;
    bus_.terminate();
    bus_.waitForFinished(5000);
  }

  void FileManagerShowsTheFileSelected() {
    QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("service"));
    FakeFileManager manager;
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    OpenRecorder desktop(QDBusConnection::connectToBus(address_, QStringLiteral("client")));

    std::optional<bool> answer;
    desktop.ShowItems({QUrl::fromLocalFile(LibraryPath())}, [&](bool shown) { answer = shown; });
    QTRY_VERIFY(answer.has_value());
    QVERIFY(*answer);
    QCOMPARE(manager.shown.size(), 1);
    // A URI, with the blank and the Chinese characters of the path percent-encoded.
    const QString uri = manager.shown[0];
    QVERIFY2(uri.startsWith(QStringLiteral("file:///")) && !uri.contains(QLatin1Char(' ')) &&
                 uri.contains(QStringLiteral("%20")),
             qPrintable(uri));
    QCOMPARE(QUrl(uri).toLocalFile(), LibraryPath());

    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
  }

  void WithoutAFileManagerTheFolderOpens() {
    OpenRecorder desktop(QDBusConnection::connectToBus(address_, QStringLiteral("lonely")));
    LocateFile(desktop, library_);
    QTRY_COMPARE(desktop.opened, QStringList{FolderPath()});
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));

    // No bus at all.
    OpenRecorder unconnected(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + QString::fromStdString((folder_.path() / "none").string()),
        QStringLiteral("none")));
    LocateFile(unconnected, library_);
    QCOMPARE(unconnected.opened, QStringList{FolderPath()});
  }

  // Without a program to open a page or a folder, the user is told so, and where it is.
  void WithNothingToOpenItTheUserIsTold() {
    class Bare : public Desktop {
     public:
      bool Open(const QUrl&) override { return false; }
      void ShowItems(const QList<QUrl>&, std::function<void(bool)> answered) override {
        answered(false);
      }
    } bare;
    Desktop::Install(&bare);
    ui::Dialogs::AnswerForUser(true);
    ui::Dialogs::ClearShownMessages();
    const QUrl page =
        QUrl::fromLocalFile(QString::fromStdString((folder_.path() / "帮助.htm").string()));
    QVERIFY(!ui::OpenOrSay(nullptr, page));
    ui::LocateFileOrSay(nullptr, library_);
    Desktop::Install(nullptr);
    const QStringList shown = ui::Dialogs::ShownMessages();
    ui::Dialogs::AnswerForUser(false);
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].endsWith(QStringLiteral("没有找到可以打开它的浏览器或程序，请手动打开：") +
                               page.toLocalFile()),
             qPrintable(shown[0]));
    QVERIFY2(shown[1].contains(QStringLiteral("没有找到文件管理器，文件位于：")),
             qPrintable(shown[1]));
  }
};

}  // namespace brenvo

QTEST_MAIN(brenvo::DesktopTest)
#include "desktop_test.moc"
