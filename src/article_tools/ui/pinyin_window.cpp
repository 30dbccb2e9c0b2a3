/*
 * A tool window that turns Chinese text into pinyin with TextToPinyin. It offers four exclusive
 * letter-case choices and four checkboxes that fill a PinyinOptions. Convert reads the input box
 * in stored line form, converts it with the current options, and writes the result box.
 * AfterRestore ties the spaces and line-break choices to the letters-only choice, both after
 * construction and whenever that choice changes.
 */
#include "article_tools/ui/pinyin_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace brenvo {

PinyinWindow::PinyinWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "汉字拼音转换器", owner) {
  setWindowTitle(QStringLiteral("汉字拼音转换器"));
  auto* root = new QVBoxLayout(this);
  auto* options = new QHBoxLayout;
  const char* captions[] = {"首字母大写", "拼音首大写", "全部大写", "全部小写"};
  for (int i = 0; i < 4; ++i) {
    // Each radio's caption doubles as its object name.
    cases_[i] = ui::NamedRadio(captions[i], captions[i]);
    options->addWidget(cases_[i]);
  }
  // The first case choice is the starting default, and a restored setting may override it.
  cases_[0]->setChecked(true);
  first_letters_ = ui::NamedCheck("首拼模式", "首拼模式");
  letters_only_ = ui::NamedCheck("清除非字母", "清除非字母");
  keep_spaces_ = ui::NamedCheck("保留空格", "保留空格");
  keep_lines_ = ui::NamedCheck("保留换行", "保留换行");
  for (QWidget* w : std::initializer_list<QWidget*>{first_letters_, letters_only_, keep_spaces_,
                                                    keep_lines_}) {
    options->addWidget(w);
  }
  options->addStretch(1);
  root->addLayout(options);
  auto* boxes = new QHBoxLayout;
  auto* buttons = new QVBoxLayout;
  input_ = ui::NamedTextBox("编辑框汉字");
  result_ = ui::NamedTextBox("编辑框结果");
  auto* paste = ui::NamedButton("粘贴汉字", "粘贴\r\n汉字");
  auto* convert = ui::NamedButton("转换拼音", "转换拼音");
  auto* copy = ui::NamedButton("复制结果", "复制结果");
  buttons->addWidget(paste);
  buttons->addWidget(convert);
  buttons->addWidget(copy);
  buttons->addStretch(1);
  boxes->addWidget(input_, 1);
  boxes->addLayout(buttons);
  boxes->addWidget(result_, 1);
  root->addLayout(boxes, 1);
  connect(paste, &QPushButton::clicked, this,
          [this] { input_->setPlainText(QApplication::clipboard()->text()); });
  connect(convert, &QPushButton::clicked, this, &PinyinWindow::Convert);
  connect(copy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(result_->toPlainText()); });
  // Toggling letters-only re-runs AfterRestore, which enables or disables the two choices that
  // depend on it.
  connect(letters_only_, &QCheckBox::toggled, this, [this] { AfterRestore(); });
  // Every case radio and three of the checkboxes are kept in the settings.
  for (QRadioButton* radio : cases_) binding().Radio(radio);
  binding().Check(first_letters_).Check(keep_spaces_).Check(letters_only_);
  resize(620, 360);
  AfterRestore();
}

void PinyinWindow::AfterRestore() {
  // Keeping spaces and keeping line breaks can be chosen only while letters-only is checked.
  keep_spaces_->setEnabled(letters_only_->isChecked());
  keep_lines_->setEnabled(letters_only_->isChecked());
}

PinyinOptions PinyinWindow::Options() const {
  PinyinOptions options;
  for (int i = 0; i < 4; ++i) {
    // The radio at index i maps to PinyinCase value i + 1. For example, the third radio, "全部大写" at
    // i = 2, gives value 3. If no radio is checked, letter_case keeps PinyinOptions' own default.
    if (cases_[i]->isChecked()) options.letter_case = static_cast<PinyinCase>(i + 1);
  }
  options.first_letters = first_letters_->isChecked();
  options.letters_only = letters_only_->isChecked();
  options.keep_spaces = keep_spaces_->isChecked();
  options.keep_line_breaks = keep_lines_->isChecked();
  return options;
}

void PinyinWindow::Convert() {
  // The box text is converted to stored line form before conversion and back afterwards, so the
  // result box shows the platform's line breaks.
  const std::string text = ui::ToStoredLines(input_->toPlainText());
  result_->setPlainText(ui::FromStoredLines(TextToPinyin(text, Options())));
}

}  // namespace brenvo
