#ifndef BRENVO_UI_WIDGETS_H_
#define BRENVO_UI_WIDGETS_H_

// Small builders every window uses: controls carry their given names as object names (tests
// find them by those names), captions and texts cross from UTF-8.

#include <QString>
#include <string>
#include <string_view>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace brenvo::ui {

// UTF-8 text of the core and the widgets' text.
inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string S(const QString& text) { return text.toStdString(); }

template <typename T>
T* Named(T* widget, std::string_view name) {
  widget->setObjectName(Q(name));
  return widget;
}

// A line edit with its initial text; a width above 0 fixes its width.
QLineEdit* NamedEdit(std::string_view name, std::string_view text = {}, int width = 0);
QPlainTextEdit* NamedTextBox(std::string_view name, std::string_view text = {});
// A multi-line box for one kind of entry a line (a pattern, a word list, addresses): it has no
// use for a tab character, so Tab moves on to the next control.
QPlainTextEdit* NamedListBox(std::string_view name, std::string_view text = {});
QCheckBox* NamedCheck(std::string_view name, std::string_view caption);
QRadioButton* NamedRadio(std::string_view name, std::string_view caption);
QPushButton* NamedButton(std::string_view name, std::string_view caption);
QLabel* NamedLabel(std::string_view name, std::string_view caption);
QGroupBox* NamedGroup(std::string_view name, std::string_view caption);

// A multi-line box's text as the core reads it, lines ending in CR LF; and a core text (CR LF
// or LF line ends) shown in a box.
std::string BoxText(const QPlainTextEdit* box);
void SetBoxText(QPlainTextEdit* box, std::string_view text);

// The "粘贴" and "复制" buttons many tools have beside a box: the clipboard's text into the
// box, the box's text onto the clipboard.
QPushButton* PasteButton(std::string_view name, QPlainTextEdit* box);
QPushButton* PasteButton(std::string_view name, QLineEdit* box);
QPushButton* CopyButton(std::string_view name, QPlainTextEdit* box);

}  // namespace brenvo::ui

#endif  // BRENVO_UI_WIDGETS_H_
