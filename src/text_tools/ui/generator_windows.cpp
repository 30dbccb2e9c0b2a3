/*
 * Builds two generator windows that read their widgets when a button is clicked, pass the values
 * to GenerateSequence or GenerateRandomTimes, and put the returned text into a result box. Each
 * constructor lays out its widgets first and then connects the buttons to lambdas that capture
 * widget pointers, so a click always reads what the user has typed at that moment. The constructor
 * ends by registering the fields with binding() under string keys, so their values persist between
 * sessions. Copy buttons hand the result box to CopyFrom.
 */
#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "text_tools/generators.h"
#include "text_tools/ui/text_tool_windows.h"
#include "text_tools/ui/window_kit.h"
#include "ui/dialogs.h"

namespace brenvo {

using text_tools_ui::BoxText;
using text_tools_ui::CopyFrom;
using text_tools_ui::NumberIn;
using text_tools_ui::SetBoxText;

// --- The sequence generator ---

SequenceWindow::SequenceWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "序列文本生成器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* start = ui::NamedEdit("编辑框起始值", "1", 70);
  auto* step = ui::NamedEdit("编辑框间隔值", "1", 70);
  auto* end = ui::NamedEdit("编辑框终止值", "20", 70);
  grid->addWidget(new QLabel(QStringLiteral("起始值：")), 0, 0);
  grid->addWidget(start, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("间隔值：")), 0, 2);
  grid->addWidget(step, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("终止值：")), 0, 4);
  grid->addWidget(end, 0, 5);
  // Both radios are laid out under this window as siblings, so Qt's auto-exclusivity unchecks one
  // when the other is checked. Only letters is read when generating.
  auto* letters = ui::NamedRadio("单选框字母", "英文字母");
  auto* digits = ui::NamedRadio("单选框数字", "阿拉伯数字");
  // Digit mode is the default. Without this call neither radio would start checked, and generation
  // would run in digit mode with no visible choice.
  digits->setChecked(true);
  auto* zeros = ui::NamedEdit("编辑框零位数", "2", 40);
  grid->addWidget(letters, 1, 0, 1, 2);
  grid->addWidget(digits, 1, 2, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("零位数：")), 1, 4);
  grid->addWidget(zeros, 1, 5);
  root->addLayout(grid);
  auto* chinese = ui::NamedCheck("转为大写", "转为大写");
  auto* traditional = ui::NamedCheck("到繁体", "到繁体");
  auto* amount = ui::NamedCheck("到金额", "到金额");
  auto* align = ui::NamedCheck("校准队形", "校准队形");
  auto* checks = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(chinese), static_cast<QWidget*>(traditional),
                     static_cast<QWidget*>(amount), static_cast<QWidget*>(align)}) {
    checks->addWidget(w);
  }
  // The trailing stretch keeps the four checkboxes packed to the left instead of spreading them
  // over the row.
  checks->addStretch(1);
  root->addLayout(checks);
  auto* extend = ui::NamedCheck("选择框扩展组合", "扩展组合");
  auto* pattern = ui::NamedEdit("编辑框扩展组合", "左边文本<序列>右边文本");
  auto* help = ui::NamedButton("帮助", "？");
  help->setFixedWidth(30);
  auto* pattern_row = new QHBoxLayout;
  pattern_row->addWidget(extend);
  pattern_row->addWidget(pattern, 1);
  pattern_row->addWidget(help);
  root->addLayout(pattern_row);
  auto* separator = ui::NamedEdit("编辑框间隔符", ",", 80);
  auto* generate = ui::NamedButton("生成序列", "生成序列");
  auto* copy = ui::NamedButton("复制", "复制");
  auto* close_button = ui::NamedButton("关闭", "关闭");
  auto* action_row = new QHBoxLayout;
  action_row->addWidget(new QLabel(QStringLiteral("间隔符：")));
  action_row->addWidget(separator);
  action_row->addStretch(1);
  action_row->addWidget(generate);
  action_row->addWidget(copy);
  action_row->addWidget(close_button);
  root->addLayout(action_row);
  auto* result = ui::NamedTextBox("编辑框结果");
  root->addWidget(result, 1);

  connect(help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Show(
        this,
        QStringLiteral("扩展组合的话， <序列>  代表生成的序列值，你可以在左右添加其他内容！"));
  });
  connect(copy, &QPushButton::clicked, this, [result] { CopyFrom(result); });
  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  // Widget pointers are copied into the lambda. The widgets belong to this window, so they live as
  // long as the connection does.
  connect(generate, &QPushButton::clicked, this, [=, this] {
    SequenceOptions options;
    // The fallback given to each NumberIn call repeats that field's initial text: 1, 1 and 20 for
    // start, step and end, and 0 for the zero-digit count.
    options.start = NumberIn(start, 1);
    options.step = NumberIn(step, 1);
    options.end = NumberIn(end, 20);
    options.letters = letters->isChecked();
    options.zero_digits = NumberIn(zeros, 0);
    options.chinese = chinese->isChecked();
    options.traditional = traditional->isChecked();
    options.amount = amount->isChecked();
    options.align = align->isChecked();
    // With extension off the pattern is only the placeholder, so each item is the bare sequence
    // value. With it on, the user's text is used, and the default wraps each value between left
    // and right text.
    options.pattern = extend->isChecked() ? ui::S(pattern->text()) : "<序列>";
    options.separator = ui::S(separator->text());
    const Result<std::string> text = GenerateSequence(options);
    // On an error the message is shown and the result box keeps its previous content.
    if (!text) {
      ui::Dialogs::Show(this, ui::Q(text.error().message));
      return;
    }
    SetBoxText(result, *text);
  });

  // Every other field is stored as plain text. The separator goes through ToStoredLines and
  // FromStoredLines on save and restore, so it can hold line breaks.
  binding()
      .Text("起始值", start)
      .Text("间隔值", step)
      .Text("终止值", end)
      .Value(
          "间隔符", [separator] { return ui::ToStoredLines(separator->text()); },
          [separator](const std::string& v) { separator->setText(ui::FromStoredLines(v)); })
      .Text("零位数", zeros)
      .Text("扩展组合文本", pattern)
      .Radio(letters)
      .Radio(digits)
      .Check(chinese)
      .Check(traditional)
      .Check(amount)
      .Check(align)
      .Check(extend);
  resize(520, 420);
}

// --- The random time generator ---

RandomTimeWindow::RandomTimeWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "随机时间生成器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Each Field pairs a label with the default low and high text for that unit's range.
  struct Field {
    const char* name;
    const char* low;
    const char* high;
  };
  // The order here must match ranges and the targets array in the generate lambda, because all
  // three are walked by the same index.
  const Field fields[] = {{"年", "2005", "2012"}, {"月", "1", "12"}, {"日", "1", "28"},
                          {"时", "0", "23"},      {"分", "0", "59"}, {"秒", "0", "59"}};
  std::vector<std::pair<QLineEdit*, QLineEdit*>> ranges;
  // Three units per row, four grid columns per unit (label, low, dash, high). For example, i = 4
  // gives row 1, column 4: the label at 4, low at 5, dash at 6 and high at 7.
  for (int i = 0; i < 6; ++i) {
    const std::string name = fields[i].name;
    auto* low = ui::NamedEdit("编辑框" + name + "1", fields[i].low, 60);
    auto* high = ui::NamedEdit("编辑框" + name + "2", fields[i].high, 60);
    const int row = i / 3;
    const int column = (i % 3) * 4;
    grid->addWidget(new QLabel(ui::Q(name + "：")), row, column);
    grid->addWidget(low, row, column + 1);
    grid->addWidget(new QLabel(QStringLiteral("-")), row, column + 2);
    grid->addWidget(high, row, column + 3);
    ranges.emplace_back(low, high);
    // Each bound is persisted under the unit label followed by 1 for the low edit or 2 for the
    // high edit.
    binding().Text(name + "1", low).Text(name + "2", high);
  }
  root->addLayout(grid);
  // One template per line. The default offers three numeric layouts and one in Chinese numerals.
  auto* templates = ui::NamedTextBox(
      "编辑框时间模板",
      "<年>-<月>-<日> <时>:<分>:<秒>\n<年>/<月>/<日> <时>:<分>:<秒>\n<年>.<月>.<日> "
      "<时>-<分>-<秒>\n<中年>年<中月>月<中日>日<中时>时<中分>分<中秒>秒");
  auto* help = ui::NamedButton("帮助", "?");
  help->setFixedWidth(30);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("时间模板（一行一个）：")));
  head->addStretch(1);
  head->addWidget(help);
  root->addLayout(head);
  root->addWidget(templates, 1);
  auto* count = ui::NamedEdit("编辑框生成数", "50", 70);
  auto* generate = ui::NamedButton("生成", "生成");
  auto* copy = ui::NamedButton("复制", "复制");
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("生成数：")));
  row->addWidget(count);
  row->addStretch(1);
  row->addWidget(generate);
  row->addWidget(copy);
  root->addLayout(row);
  auto* result = ui::NamedTextBox("编辑框生成结果");
  root->addWidget(result, 2);

  connect(help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Show(this,
                      QStringLiteral("一行一个时间模板，程序会随机取某行的模板生成时间。\n"
                                     "<年> <月> <日> <时> <分> <秒> 生成数字，"
                                     "<中年> <中月> <中日> <中时> <中分> <中秒> 生成中文数字。"));
  });
  connect(copy, &QPushButton::clicked, this, [result] { CopyFrom(result); });
  connect(generate, &QPushButton::clicked, this, [=] {
    TimeRanges time_ranges;
    // Pointers to the six range pairs, listed in the same unit order as fields, so index i ties
    // each pair of edits to its member.
    std::array<std::int64_t, 2>* targets[] = {&time_ranges.year,   &time_ranges.month,
                                              &time_ranges.day,    &time_ranges.hour,
                                              &time_ranges.minute, &time_ranges.second};
    // Each NumberIn fallback is the value TimeRanges holds before the assignment. Both arguments
    // are evaluated before the pair is overwritten, so an unreadable edit keeps the struct's own
    // default.
    for (std::size_t i = 0; i < 6; ++i) {
      *targets[i] = {NumberIn(ranges[i].first, (*targets[i])[0]),
                     NumberIn(ranges[i].second, (*targets[i])[1])};
    }
    // A new generator is seeded from the clock on every click, so repeated clicks give different
    // output.
    Random random;
    random.SeedFromClock();
    SetBoxText(result,
               GenerateRandomTimes(BoxText(templates), time_ranges, NumberIn(count, 0), random));
  });
  binding().Text("时间模板", templates).Text("生成数", count);
  // Makes generate the default button, so Enter triggers generation.
  SetDefaultButton(generate);
  resize(560, 520);
}

}  // namespace brenvo
