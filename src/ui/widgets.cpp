#include "ui/widgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace brenvo::ui {

QLineEdit* NamedEdit(std::string_view name, std::string_view text, int width) {
  auto* edit = Named(new QLineEdit(Q(text)), name);
  if (width > 0) edit->setFixedWidth(width);
  return edit;
}

QPlainTextEdit* NamedTextBox(std::string_view name, std::string_view text) {
  return Named(new QPlainTextEdit(Q(text)), name);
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

QLabel* NamedLabel(std::string_view name, std::string_view caption) {
  return Named(new QLabel(Q(caption)), name);
}

QGroupBox* NamedGroup(std::string_view name, std::string_view caption) {
  return Named(new QGroupBox(Q(caption)), name);
}

}  // namespace brenvo::ui
