#include "encoding_converter/ui/builtin_converter_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "core/file_io.h"
#include "core/file_filter.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/window_position.h"

namespace brenvo {
namespace {

// It keeps nothing between runs, but has its section as every tool window.
constexpr std::string_view kSection = "文件编码批量转换器";
constexpr FileEncoding kRowEncodings[] = {FileEncoding::kAnsi, FileEncoding::kUtf8,
                                          FileEncoding::kUtf16Le};
constexpr std::string_view kRowCaptions[] = {"ANSI", "UTF-8", "Unicode"};

std::optional<FileEncoding> CheckedEncoding(const std::vector<QRadioButton*>& radios) {
  for (std::size_t i = 0; i < radios.size(); ++i) {
    if (radios[i]->isChecked()) return kRowEncodings[i];
  }
  return std::nullopt;
}

}  // namespace

BuiltinConverterWindow::BuiltinConverterWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, std::string(kSection), owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(12, 10, 12, 12);
  root->setSpacing(8);
  auto* rows = new QGridLayout;
  rows->setHorizontalSpacing(10);
  auto radio_row = [&](const QString& label, std::string_view prefix,
                       std::vector<QRadioButton*>& radios, int default_index, int row) {
    rows->addWidget(new QLabel(label, this), row, 0);
    auto* holder = new QWidget(this);  // its own parent: the rows exclude separately
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (int i = 0; i < 3; ++i) {
      const std::string_view caption = kRowCaptions[i];
      QRadioButton* radio = ui::NamedRadio(std::string(prefix).append(caption), caption);
      radio->setChecked(i == default_index);
      radios.push_back(radio);
      layout->addWidget(radio);
    }
    layout->addStretch(1);
    rows->addWidget(holder, row, 1);
  };
  radio_row(QStringLiteral("原文件编码："), "原", source_radios_, 0, 0);
  radio_row(QStringLiteral("新文件编码："), "新", target_radios_, 1, 1);
  rows->addWidget(new QLabel(QStringLiteral("过滤："), this), 2, 0);
  filter_ = ui::NamedEdit("编辑框编码", "*.txt");
  rows->addWidget(filter_, 2, 1);
  root->addLayout(rows);

  button_ = ui::Named(new QPushButton(kButtonCaption, this), ui::S(kButtonCaption));
  button_->setMinimumHeight(36);
  button_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(button_, &QPushButton::clicked, this, &BuiltinConverterWindow::ChooseFiles);
  connect(button_, &QPushButton::customContextMenuRequested, this,
          &BuiltinConverterWindow::ChooseFolder);
  root->addWidget(button_);
  root->addStretch(1);
  resize(420, 170);
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, &BuiltinConverterWindow::ShowProgress);
  ui::PlaceWindow(*this);
}

std::optional<FileEncoding> BuiltinConverterWindow::Source() const {
  return CheckedEncoding(source_radios_);
}
std::optional<FileEncoding> BuiltinConverterWindow::Target() const {
  return CheckedEncoding(target_radios_);
}

void BuiltinConverterWindow::ChooseFiles() {
  if (job().IsRunning()) return;
  const QStringList chosen = ui::Dialogs::OpenFiles(
      this, QStringLiteral("选择多个将应用当前编码转换设置的文本文件："), QString(),
      QStringLiteral("文本文件 (*.txt *.text *.ini *.inf);;网页文件 (*.htm *.html);;全部文件 (*)"));
  if (chosen.isEmpty()) return;
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.push_back(PathFromUtf8(ui::S(file)));
  StartRun(files, false);
}

void BuiltinConverterWindow::ChooseFolder() {
  if (job().IsRunning()) return;
  const QString folder = ui::Dialogs::ChooseFolder(
      this, QStringLiteral("请选择文件夹，其下文件将被全部被转码："), last_folder_);
  if (folder.isEmpty()) return;
  last_folder_ = folder;
  const QString filter = filter_->text().isEmpty() ? QStringLiteral("*.txt") : filter_->text();
  StartRun(ListMatchingFiles(PathFromUtf8(ui::S(folder)), ui::S(filter)), true);
}

bool BuiltinConverterWindow::StartRun(const std::vector<std::filesystem::path>& files,
                                      bool show_names) {
  const auto source = Source();
  const auto target = Target();
  const bool started = job().Start<BatchReport>(
      [files, source, target](StopFlag& stop, ui::Progress& progress) {
        return ConvertFilesByTable(files, source, target, stop,
                                   [&progress](std::size_t number, std::size_t total) {
                                     progress.SetCount(static_cast<std::int64_t>(number),
                                                       static_cast<std::int64_t>(total));
                                   });
      },
      [this](BatchReport report) { FinishRun(report); });
  if (!started) return false;
  files_ = files;
  show_names_ = show_names;
  shown_ = 0;
  button_->setEnabled(false);
  return true;
}

void BuiltinConverterWindow::ShowProgress() {
  const std::int64_t number = job().progress().Done();
  if (number <= 0 || number == shown_ || number > static_cast<std::int64_t>(files_.size())) return;
  shown_ = number;
  const std::filesystem::path& file = files_[static_cast<std::size_t>(number - 1)];
  ShowStatus(QStringLiteral("正在转码..") +
             ui::Q(PathToUtf8(show_names_ ? file.filename() : file)));
}

void BuiltinConverterWindow::FinishRun(const BatchReport& report) {
  button_->setEnabled(true);
  ShowStatus(QStringLiteral("批量转码完成"));
  ui::Dialogs::Show(this, ui::Q(TableSummaryMessage(report)));
}

}  // namespace brenvo
