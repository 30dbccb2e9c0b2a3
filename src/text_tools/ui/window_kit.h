#ifndef BRENVO_TEXT_TOOLS_UI_WINDOW_KIT_H_
#define BRENVO_TEXT_TOOLS_UI_WINDOW_KIT_H_

// Small helpers the text tool windows share: box texts with CR LF line ends, the clipboard,
// and labelled rows.

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/file_io.h"
#include "ui/settings_binding.h"
#include "ui/widgets.h"

namespace brenvo::text_tools_ui {

// A multi-line box's text with CR LF line ends, as the rules take it.
inline std::string BoxText(const QPlainTextEdit* box) { return ui::ToStoredLines(box->toPlainText()); }
inline void SetBoxText(QPlainTextEdit* box, std::string_view text) {
  box->setPlainText(ui::FromStoredLines(text));
}

inline void PasteInto(QPlainTextEdit* box) {
  box->setPlainText(QApplication::clipboard()->text());
}
inline void PasteInto(QLineEdit* box) { box->setText(QApplication::clipboard()->text()); }
inline void CopyFrom(const QPlainTextEdit* box) {
  QApplication::clipboard()->setText(box->toPlainText());
}

// A whole number from a box; `fallback` when it holds none.
inline std::int64_t NumberIn(const QLineEdit* box, std::int64_t fallback = 0) {
  bool ok = false;
  const qlonglong value = box->text().trimmed().toLongLong(&ok);
  if (ok) return value;
  const double real = box->text().trimmed().toDouble(&ok);
  return ok ? static_cast<std::int64_t>(real) : fallback;
}

// A Windows-style default folder ("C:\\筛选数据") as the user's home folder here.
inline std::string HomeDefault(std::string_view name) {
  return PathToUtf8(std::filesystem::path(qEnvironmentVariable("HOME").toStdString()) /
                    PathFromUtf8(name));
}

inline std::vector<std::filesystem::path> Paths(const QStringList& chosen) {
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.push_back(PathFromUtf8(ui::S(file)));
  return files;
}

}  // namespace brenvo::text_tools_ui

#endif  // BRENVO_TEXT_TOOLS_UI_WINDOW_KIT_H_
