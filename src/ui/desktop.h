#ifndef BRENVO_UI_DESKTOP_H_
#define BRENVO_UI_DESKTOP_H_
// How the main window hands files, folders and pages to the desktop: a document opens in the
// program the desktop chooses for it (QDesktopServices), and a file is shown selected in the
// file manager through the freedesktop interface org.freedesktop.FileManager1 on the session
// bus. The program uses the system's desktop; a test installs one of its own and sees what
// was asked, without a desktop.
#include <QList>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>

class QDBusConnection;
class QWidget;

namespace brenvo {

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Opens a local file, a folder or a page; false when nothing could open it.
  virtual bool Open(const QUrl& url) = 0;
  // Asks the file manager to show `files` selected. `answered` runs once, on this thread (at
  // once or later), with whether a file manager took the request.
  virtual void ShowItems(const QList<QUrl>& files, std::function<void(bool)> answered) = 0;

  // The system's desktop, or the one a test installed.
  static Desktop& Current();
  // For tests: `desktop` answers from now on; nothing brings the system's back.
  static void Install(Desktop* desktop);
};

// The system's desktop: QDesktopServices, and the file manager on a bus (the session bus
// unless a connection is given).
class SystemDesktop : public Desktop {
 public:
  SystemDesktop() = default;
  explicit SystemDesktop(const QDBusConnection& bus);

  bool Open(const QUrl& url) override;
  void ShowItems(const QList<QUrl>& files, std::function<void(bool)> answered) override;

 private:
  // The connection by name (empty: the session bus), so that no connection object outlives
  // the application.
  QString bus_name_;
};

// Shows `file` selected in the file manager where the desktop offers that, and opens the
// folder that holds it otherwise; `failed` runs when neither could be done (no file manager).
// The desktop must outlive the file manager's answer.
void LocateFile(Desktop& desktop, const std::filesystem::path& file,
                std::function<void()> failed = {});

// What the user reads when nothing on this machine can open an address or a folder, or show
// a file: which program is missing and where the thing is, so that it can be opened by hand.
QString NoBrowserMessage(const QUrl& url);
QString NoFileManagerMessage(const std::filesystem::path& path);

namespace ui {

// Opens `url` through the current desktop; says so (NoBrowserMessage) when nothing opens it.
bool OpenOrSay(QWidget* parent, const QUrl& url);
// LocateFile through the current desktop; says so (NoFileManagerMessage) when it fails.
void LocateFileOrSay(QWidget* parent, const std::filesystem::path& file);

}  // namespace ui

}  // namespace brenvo

#endif  // BRENVO_UI_DESKTOP_H_
