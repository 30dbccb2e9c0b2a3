#include "workbench/help_pages.h"

#include <QFile>
#include <array>
#include <string>

#include "core/atomic_file.h"
#include "core/file_io.h"
#include "regex_assistant/tutorials.h"
#include "ui/widgets.h"

namespace brenvo {
namespace {

constexpr std::array kPages = {
    HelpPage{"软件主页", "guide.html"},       HelpPage{"教程列表", "tutorials.html"},
    HelpPage{"软件作品区..", "suite.html"},   HelpPage{"Brenvo软件盒子", "companions.html"},
    HelpPage{"QQ呼叫Brenvo", "contact.html"},
};

// The page as built into the program.
std::optional<std::string> ShippedPage(std::string_view file) {
  QFile shipped(QStringLiteral(":/brenvo/help/") + ui::Q(file));
  if (!shipped.open(QIODevice::ReadOnly)) return std::nullopt;
  return shipped.readAll().toStdString();
}

}  // namespace

std::span<const HelpPage> HelpPages() { return kPages; }

std::optional<std::filesystem::path> InstallHelpPage(const std::filesystem::path& home,
                                                     const HelpPage& page) {
  const std::filesystem::path folder = home / PathFromUtf8(kHelpFolder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::optional<std::filesystem::path> opened;
  for (const HelpPage& each : kPages) {
    const auto shipped = ShippedPage(each.file);
    const std::filesystem::path file = folder / PathFromUtf8(each.file);
    // A page of an older version is replaced; an unchanged one is left alone.
    const bool current = shipped && (ReadFileBytes(file) == shipped ||
                                     ReplaceFileAtomically(file, *shipped, FlushToDisk::kNo));
    if (current && each.file == page.file) opened = file;
  }
  WriteTutorial(folder, Tutorial::kBeginner);
  WriteTutorial(folder, Tutorial::kIntroduction);
  return opened;
}

}  // namespace brenvo
