#include "encoding_converter/ui/builtin_converter_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/file_io.h"
#include "core/file_filter.h"
#include "ui/dialogs.h"

namespace brenvo {
namespace {

constexpr FileEncoding kRowEncodings[] = {FileEncoding::kAnsi, FileEncoding::kUtf8, FileEncoding::kUtf16Le};
const char* const kRowCaptions[] = {"ANSI", "UTF-8", "Unicode"};

std::optional<FileEncoding> CheckedEncoding(const std::vector<QRadioButton*>& radios) {
  for (std::size_t i = 0; i < radios.size(); ++i) {
    if (radios[i]->isChecked()) return kRowEncodings[i];
  }
  return std::nullopt;
}

}  // namespace

BuiltinConverterWindow::BuiltinConverterWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(12, 10, 12, 12);
  root->setSpacing(8);
  auto* rows = new QGridLayout;
  rows->setHorizontalSpacing(10);
  auto radio_row = [&](const QString& label, const QString& prefix, std::vector<QRadioButton*>& radios,
                       int default_index, int row) {
    rows->addWidget(new QLabel(label, this), row, 0);
    auto* holder = new QWidget(this);  // its own parent: the rows exclude separately
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (int i = 0; i < 3; ++i) {
      auto* radio = new QRadioButton(QString::fromUtf8(kRowCaptions[i]), holder);
      radio->setObjectName(prefix + radio->text());
      radio->setChecked(i == default_index);
      radios.push_back(radio);
      layout->addWidget(radio);
    }
    layout->addStretch(1);
    rows->addWidget(holder, row, 1);
  };
  radio_row(QStringLiteral("原文件编码："), QStringLiteral("原"), source_radios_, 0, 0);
  radio_row(QStringLiteral("新文件编码："), QStringLiteral("新"), target_radios_, 1, 1);
  rows->addWidget(new QLabel(QStringLiteral("过滤："), this), 2, 0);
  filter_ = new QLineEdit(QStringLiteral("*.txt"), this);
  filter_->setObjectName(QStringLiteral("编辑框编码"));
  rows->addWidget(filter_, 2, 1);
  root->addLayout(rows);

  button_ = new QPushButton(kButtonCaption, this);
  button_->setObjectName(kButtonCaption);
  button_->setMinimumHeight(36);
  button_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(button_, &QPushButton::clicked, this, &BuiltinConverterWindow::ChooseFiles);
  connect(button_, &QPushButton::customContextMenuRequested, this, &BuiltinConverterWindow::ChooseFolder);
  root->addWidget(button_);
  root->addStretch(1);
  resize(420, 170);

  progress_timer_ = new QTimer(this);
  progress_timer_->setInterval(100);
  connect(progress_timer_, &QTimer::timeout, this, &BuiltinConverterWindow::ShowProgress);
}

BuiltinConverterWindow::~BuiltinConverterWindow() { StopWorker(); }

std::optional<FileEncoding> BuiltinConverterWindow::Source() const { return CheckedEncoding(source_radios_); }
std::optional<FileEncoding> BuiltinConverterWindow::Target() const { return CheckedEncoding(target_radios_); }

void BuiltinConverterWindow::ChooseFiles() {
  if (IsRunning()) return;
  const QStringList chosen = ui::Dialogs::OpenFiles(
      this, QStringLiteral("选择多个将应用当前编码转换设置的文本文件："), QString(),
      QStringLiteral("文本文件 (*.txt *.text *.ini *.inf);;网页文件 (*.htm *.html);;全部文件 (*)"));
  if (chosen.isEmpty()) return;
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.push_back(PathFromUtf8(file.toStdString()));
  StartRun(files, false);
}

void BuiltinConverterWindow::ChooseFolder() {
  if (IsRunning()) return;
  const QString folder =
      ui::Dialogs::ChooseFolder(this, QStringLiteral("请选择文件夹，其下文件将被全部被转码："), last_folder_);
  if (folder.isEmpty()) return;
  last_folder_ = folder;
  const QString filter = filter_->text().isEmpty() ? QStringLiteral("*.txt") : filter_->text();
  StartRun(ListMatchingFiles(PathFromUtf8(folder.toStdString()), filter.toStdString()), true);
}

bool BuiltinConverterWindow::StartRun(const std::vector<std::filesystem::path>& files, bool show_names) {
  if (IsRunning()) return false;
  files_ = files;
  show_names_ = show_names;
  current_.store(0);
  shown_ = 0;
  stop_.Clear();
  button_->setEnabled(false);
  const auto source = Source();
  const auto target = Target();
  const unsigned run = ++run_id_;
  worker_ = std::thread([this, run, source, target] {
    BatchReport report = ConvertFilesByTable(files_, source, target, stop_,
                                             [this](std::size_t number, std::size_t) { current_.store(number); });
    QMetaObject::invokeMethod(
        this, [this, run, report = std::move(report)] { FinishRun(run, report); }, Qt::QueuedConnection);
  });
  progress_timer_->start();
  return true;
}

void BuiltinConverterWindow::ShowProgress() {
  const std::size_t number = current_.load();
  if (number == 0 || number == shown_ || number > files_.size()) return;
  shown_ = number;
  const std::filesystem::path& file = files_[number - 1];
  emit StatusChanged(QStringLiteral("正在转码..") +
                     QString::fromStdString(PathToUtf8(show_names_ ? file.filename() : file)));
}

void BuiltinConverterWindow::FinishRun(unsigned run, const BatchReport& report) {
  if (run != run_id_ || !worker_.joinable()) return;
  worker_.join();
  progress_timer_->stop();
  button_->setEnabled(true);
  emit StatusChanged(QStringLiteral("批量转码完成"));
  ui::Dialogs::Show(this, QString::fromStdString(TableSummaryMessage(report)));
  emit RunFinished();
}

void BuiltinConverterWindow::StopWorker() {
  if (!worker_.joinable()) return;
  stop_.Set();
  worker_.join();
  progress_timer_->stop();
  button_->setEnabled(true);
}

void BuiltinConverterWindow::closeEvent(QCloseEvent* event) {
  StopWorker();
  QWidget::closeEvent(event);
}

}  // namespace brenvo
