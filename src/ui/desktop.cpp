/*
 * Routes opening URLs and revealing files through a replaceable Desktop: Current returns the
 * installed one if set, otherwise a function-local SystemDesktop. SystemDesktop opens URLs with
 * QDesktopServices and reveals files by an asynchronous ShowItems call on the freedesktop
 * FileManager1 D-Bus interface. LocateFile falls back from revealing the file to opening its
 * folder and then to a caller callback, and the ui helpers turn each failure into a warning
 * dialog.
 */
#include "ui/desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include "core/file_io.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace brenvo {
namespace {

// How long the file manager may take to answer (it may have to start first) before the
// folder is opened instead.
constexpr int kShowItemsTimeoutMs = 5000;

Desktop*& Installed() {
  // A function-local static, so the pointer exists before any Install call, and Install(nullptr)
  // sends Current back to the system desktop.
  static Desktop* installed = nullptr;
  return installed;
}

QUrl LocalUrl(const std::filesystem::path& path) {
  return QUrl::fromLocalFile(ui::Q(PathToUtf8(path)));
}

}  // namespace

Desktop& Desktop::Current() {
  static SystemDesktop system;
  return Installed() ? *Installed() : system;
}

void Desktop::Install(Desktop* desktop) { Installed() = desktop; }

SystemDesktop::SystemDesktop(const QDBusConnection& bus) : bus_name_(bus.name()) {}

bool SystemDesktop::Open(const QUrl& url) { return QDesktopServices::openUrl(url); }

void SystemDesktop::ShowItems(const QList<QUrl>& files, std::function<void(bool)> answered) {
  // With no stored name the session bus is used; otherwise the named connection is looked up again
  // at each call rather than kept.
  QDBusConnection bus =
      bus_name_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(bus_name_);
  if (!bus.isConnected()) {
    answered(false);
    return;
  }
  QStringList uris;
  for (const QUrl& file : files) uris << file.toString(QUrl::FullyEncoded);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();  // no startup notification id
  // The watcher has no parent and deletes itself once the reply or the timeout arrives; any error
  // reply, a timeout included, reports false.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [watcher, answered = std::move(answered)] {
                     answered(!watcher->isError());
                     watcher->deleteLater();
                   });
}

void LocateFile(Desktop& desktop, const std::filesystem::path& file, std::function<void()> failed) {
  const QUrl folder = LocalUrl(file.parent_path());
  // The callback captures desktop by reference, so the desktop must still exist when the
  // asynchronous answer arrives.
  desktop.ShowItems({LocalUrl(file)}, [&desktop, folder, failed = std::move(failed)](bool shown) {
    if (!shown && !desktop.Open(folder) && failed) failed();
  });
}

QString NoBrowserMessage(const QUrl& url) {
  const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
  // A local URL naming an existing folder gets the file-manager wording; any other URL, a local
  // file included, gets the browser wording.
  return url.isLocalFile() && QFileInfo(where).isDir()
             ? QStringLiteral("没有找到可以打开文件夹的文件管理器，请手动打开：") + where
             : QStringLiteral("没有找到可以打开它的浏览器或程序，请手动打开：") + where;
}

QString NoFileManagerMessage(const std::filesystem::path& path) {
  return QStringLiteral("没有找到文件管理器，文件位于：") +
         QString::fromStdString(PathToUtf8(path));
}

namespace ui {

bool OpenOrSay(QWidget* parent, const QUrl& url) {
  if (Desktop::Current().Open(url)) return true;
  Dialogs::Show(parent, NoBrowserMessage(url), {}, QMessageBox::Warning);
  return false;
}

void LocateFileOrSay(QWidget* parent, const std::filesystem::path& file) {
  // QPointer becomes null if the parent is deleted before the answer comes, so the dialog never
  // gets a deleted widget as its parent.
  QPointer<QWidget> guard(parent);
  LocateFile(Desktop::Current(), file, [guard, file] {
    Dialogs::Show(guard, NoFileManagerMessage(file), {}, QMessageBox::Warning);
  });
}

}  // namespace ui

}  // namespace brenvo
