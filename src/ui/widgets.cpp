/*
 * Builds the named controls the windows are made of and moves text between them and the core.
 * Every builder sets the object name through Named and converts its UTF-8 text with Q. BoxText and
 * SetBoxText translate between the box's LF line ends and the CR LF the core uses, and the paste
 * and copy buttons are wired to the clipboard when they are made.
 */
#include "ui/widgets.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace brenvo::ui {

QLineEdit* NamedEdit(std::string_view name, std::string_view text, int width) {
  auto* edit = Named(new QLineEdit(Q(text)), name);
  // A width of 0 or below leaves the edit's width to its layout.
  if (width > 0) edit->setFixedWidth(width);
  return edit;
}

QPlainTextEdit* NamedTextBox(std::string_view name, std::string_view text) {
  return Named(new QPlainTextEdit(Q(text)), name);
}

QPlainTextEdit* NamedListBox(std::string_view name, std::string_view text) {
  QPlainTextEdit* box = NamedTextBox(name, text);
  box->setTabChangesFocus(true);
  return box;
}

QCheckBox* NamedCheck(std::string_view name, std::string_view caption) {
  return Named(new QCheckBox(Q(caption)), name);
}

QRadioButton* NamedRadio(std::string_view name, std::string_view caption) {
  return Named(new QRadioButton(Q(caption)), name);
}

QPushButton* NamedButton(std::string_view name, std::string_view caption) {
  return Named(new QPushButton(Q(caption)), name);
}

std::string BoxText(const QPlainTextEdit* box) {
  // The box holds LF line ends and each becomes CR LF, so two lines "a" and "b" come out as
  // "a\r\nb".
  QString text = box->toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return S(text);
}

void SetBoxText(QPlainTextEdit* box, std::string_view text) {
  QString shown = Q(text);
  // CR LF pairs become LF before the text is shown; a lone LF passes through as it is.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box->setPlainText(shown);
}

QPushButton* PasteButton(std::string_view name, QPlainTextEdit* box) {
  QPushButton* button = NamedButton(name, "粘贴");
  // The box is the connection's context, so the connection ends with the box; the clipboard's text
  // replaces the whole box, not only the selection.
  QObject::connect(button, &QPushButton::clicked, box,
                   [box] { box->setPlainText(QGuiApplication::clipboard()->text()); });
  return button;
}

QPushButton* PasteButton(std::string_view name, QLineEdit* box) {
  QPushButton* button = NamedButton(name, "粘贴");
  QObject::connect(button, &QPushButton::clicked, box,
                   [box] { box->setText(QGuiApplication::clipboard()->text()); });
  return button;
}

QPushButton* CopyButton(std::string_view name, QPlainTextEdit* box) {
  QPushButton* button = NamedButton(name, "复制");
  // Copies the box's text with LF line ends, not the CR LF form BoxText gives.
  QObject::connect(button, &QPushButton::clicked, box,
                   [box] { QGuiApplication::clipboard()->setText(box->toPlainText()); });
  return button;
}

QLabel* NamedLabel(std::string_view name, std::string_view caption) {
  return Named(new QLabel(Q(caption)), name);
}

QGroupBox* NamedGroup(std::string_view name, std::string_view caption) {
  return Named(new QGroupBox(Q(caption)), name);
}

}  // namespace brenvo::ui
