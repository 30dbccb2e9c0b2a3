/*
 * Builds the converter's window and drives one batch conversion at a time. The constructor runs
 * BuildControls, then BindSettings, then RestoreSettings, because binding needs the finished
 * controls and restoring needs the bindings. A file or folder button collects paths and calls
 * StartRun. StartRun reads Options() and the subfolder box once, hands the work to the
 * BackgroundJob, and turns the starting button into a stop button. Progress signals reach the bar
 * and caption through ShowProgress, and FinishRun shows the report and returns to idle through
 * ShowIdle. Closing stops and waits for the run, then saves the settings.
 */
#include "encoding_converter/ui/converter_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <string>

#include "core/file_io.h"
#include "core/file_filter.h"
#include "settings/settings_store.h"
#include "ui/control_settings.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/window_position.h"
#include "ui/desktop.h"

namespace brenvo {
namespace {

const QString kUpdatePage = QStringLiteral("https://www.brenvo.com/mutacod/");
const QString kMoreSoftwarePage = QStringLiteral("https://www.brenvo.com/software/");
const QString kHomePage = QStringLiteral("https://www.brenvo.com/");

const QString kStoppingFileCaption = QStringLiteral("停止中..");
const QString kStoppingFolderCaption = QStringLiteral("   停止中..");
constexpr std::string_view kSubfolderCaption = "保存到“转换结果”子目录";
// Where the choosers start: the buttons' tags, remembered as soon as they change.
constexpr std::string_view kFileFolderKey = "选择文件上次目录";
constexpr std::string_view kFolderKey = "选择文件夹上次目录";

// The output radios share their captions with the input radios, so they are stored under
// keys of their own.
const char* const kOutputKeys[] = {nullptr, "ANSI2", "UTF82", "Ule2", "Ube2"};
// Captions of the four encoding radios that follow the first choice of each row; in the output
// row, caption i is named by kOutputKeys[i + 1].
const char* const kEncodingCaptions[] = {"ANSI", "UTF-8", "Unicode", "Unicode big endian"};
// Six script modes, laid out three to a row; Options() turns the checked index plus one into the
// mode.
const char* const kScriptCaptions[] = {"简体到繁体", "繁体到简体", "简体到Big5",
                                       "繁体到Big5", "Big5到简体", "Big5到繁体"};

const QString kHelpText = QStringLiteral(
    "输入编码：要转换的文件现在的编码。“自动识别”按文件开头的字节顺序标记（BOM）识别 UTF-8 和两种 "
    "Unicode，其次按网页 <head> 中声明的 charset=utf-8，再次识别没有 BOM 的 Unicode 和有效的 "
    "UTF-8（只有个别损坏字节的 UTF-8 文件会跳过并列出），否则当作 ANSI。识别不准时请直接选择文件的"
    "编码。\n\n"
    "输出编码：转换后文件的编码。“保留原来”按读入时的编码写回，只做繁简转换时使用。\n\n"
    "繁简体处理：勾选“繁简转换”后，可在简体、繁体和 Big5 之间转换。选“简体到Big5”“繁体到Big5”并以 "
    "ANSI 输出时写出 Big5 编码的文件；选“Big5到简体”“Big5到繁体”时把 ANSI 文件当作 Big5 读入。\n\n"
    "保存到“转换结果”子目录：勾选时转换后的文件保存在原文件所在目录下的“转换结果”子目录中，原文件不"
    "变；"
    "不勾选时直接替换原文件（每个文件转换完整后才替换，转换失败的文件保持原样）。\n\n"
    "不是文本的文件（如图片）、按所选编码无法读取的文件，以及含有输出编码无法表示的字符的文件都会跳"
    "过，"
    "并在转换完成后列出。\n\n"
    "ANSI：Windows 记事本所说的 ANSI，即所在地区的编码，中国大陆为 GBK（GB18030），台湾为 Big5，"
    "请在上方的下拉框中选择。\n"
    "UTF-8：网页最常用的编码，转换后带有 BOM 标记（EF BB BF）。\n"
    "Unicode：UTF-16 小端序（little endian），带有 BOM 标记（FF FE）。\n"
    "Unicode big endian：UTF-16 大端序，带有 BOM 标记（FE FF）。");

// A radio button whose state is stored under `key`; restoring it leaves the others of its
// row alone.
void BindRadioByKey(ui::SettingsBinding& binding, std::string_view key, QRadioButton* button) {
  // The radio is stored under an explicit key rather than under its caption.
  binding.Value(
      std::string(key), [button] { return std::string(BoolSettingText(button->isChecked())); },
      [button](const std::string& text) {
        // An auto-exclusive radio that is its row's checked one ignores setChecked(false), and
        // checking one unchecks its siblings. Switching exclusivity off for this one call lets the
        // stored value apply exactly, and the previous setting is then put back.
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(text == BoolSettingText(true));
        button->setAutoExclusive(exclusive);
      });
}

// Index of the first checked radio, or -1 when none is checked; callers clamp -1 to 0, the row's
// first choice.
int CheckedIndex(const std::vector<QRadioButton*>& radios) {
  for (std::size_t i = 0; i < radios.size(); ++i) {
    if (radios[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

// For the 330×62 banner used here, the title box spans y 4 to 41 (62 / 2 + 6 = 37 high) and the
// subtitle box spans y 33 to 58.
QPixmap BannerPixmap(const QSize& size, const QFont& base) {
  QPixmap pixmap(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
  gradient.setColorAt(1, QColor(0x3a, 0x9a, 0xd9));
  painter.fillRect(pixmap.rect(), gradient);
  painter.setPen(Qt::white);
  QFont title = base;
  title.setPointSizeF(base.pointSizeF() * 1.9);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRect(14, 4, size.width() - 20, size.height() / 2 + 6),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Mutacod"));
  QFont subtitle = base;
  subtitle.setPointSizeF(base.pointSizeF() * 0.95);
  painter.setFont(subtitle);
  painter.drawText(QRect(16, size.height() / 2 + 2, size.width() - 20, size.height() / 2 - 6),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("编码识别 · ANSI / UTF-8 / Unicode · 简繁 Big5 互转"));
  return pixmap;
}

}  // namespace

// Until SetUrlOpener replaces it, open_url_ goes through ui::OpenOrSay with this window as parent.
ConverterWindow::ConverterWindow(SettingsStore& store, QWidget* parent)
    : QWidget(parent),
      store_(store),
      open_url_([this](const QUrl& url) { ui::OpenOrSay(this, url); }) {
  setWindowTitle(kTitle);
  job_ = new ui::BackgroundJob(this);
  connect(job_, &ui::BackgroundJob::ProgressChanged, this, &ConverterWindow::ShowProgress);
  BuildControls();
  BindSettings();
  // Its controls, then its place: where it was last closed, else centred on the screen.
  RestoreSettings();
}

void ConverterWindow::BuildControls() {
  resize(669, 490);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 8, 10, 10);
  root->setSpacing(14);

  // Header: four picture links and the banner.
  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  struct Link {
    const char* caption;
    QStyle::StandardPixmap icon;
  };
  // Each tile's caption is also the object name that the findChild lookups below use to attach
  // handlers, so the four captions must stay distinct.
  const Link links[] = {{"保存配置", QStyle::SP_DialogSaveButton},
                        {"操作帮助", QStyle::SP_MessageBoxQuestion},
                        {"查看更新", QStyle::SP_BrowserReload},
                        {"更多软件", QStyle::SP_DirHomeIcon}};
  for (const Link& link : links) {
    auto* tile = ui::Named(new QToolButton(this), link.caption);
    tile->setText(ui::Q(link.caption));
    tile->setIcon(style()->standardIcon(link.icon));
    tile->setIconSize(QSize(32, 32));
    tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tile->setAutoRaise(true);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumWidth(68);
    tile->setStyleSheet(
        QStringLiteral("QToolButton { color: #0b57a4; text-decoration: underline; }"));
    header->addWidget(tile);
  }
  // The save tile writes the settings and the window placement at once, not only at close.
  connect(findChild<QToolButton*>(QStringLiteral("保存配置")), &QToolButton::clicked, this, [this] {
    SaveSettings();
    ui::Dialogs::Inform(this, QStringLiteral("保存完毕！"));
  });
  connect(findChild<QToolButton*>(QStringLiteral("操作帮助")), &QToolButton::clicked, this,
          [this] { ui::Dialogs::Show(this, kHelpText, QStringLiteral("操作帮助")); });
  connect(findChild<QToolButton*>(QStringLiteral("查看更新")), &QToolButton::clicked, this,
          [this] { open_url_(QUrl(kUpdatePage)); });
  connect(findChild<QToolButton*>(QStringLiteral("更多软件")), &QToolButton::clicked, this,
          [this] { open_url_(QUrl(kMoreSoftwarePage)); });
  header->addStretch(1);
  // A label has no click signal; eventFilter turns a left-button release on it into opening the
  // home page.
  auto* banner = ui::NamedLabel("图片框官网", {});
  banner->setPixmap(BannerPixmap(QSize(330, 62), font()));
  banner->setCursor(Qt::PointingHandCursor);
  banner->setToolTip(kHomePage);
  banner->installEventFilter(this);
  banner_ = banner;
  header->addWidget(banner);
  root->addLayout(header);

  // Encodings.
  QGroupBox* encodings = ui::NamedGroup("编码设置", "编码设置");
  auto* encodings_layout = new QVBoxLayout(encodings);
  encodings_layout->setSpacing(10);
  auto* region_row = new QHBoxLayout;
  region_row->addWidget(
      new QLabel(QStringLiteral("ANSI有多个各地区编码，请选择您所在地区的编码："), encodings));
  region_ = ui::Named(new QComboBox(encodings), "组合框ANSI");
  for (const AnsiRegion& region : kAnsiRegions) region_->addItem(ui::Q(region.item_text));
  // This default region stands until RestoreSettings finds a stored index in range.
  region_->setCurrentIndex(kDefaultAnsiRegion);
  region_row->addWidget(region_, 1);
  encodings_layout->addLayout(region_row);
  // Index 0 of a row is its first, default-checked choice, and indexes 1 to 4 are the encodings;
  // Options() casts these indexes directly.
  auto radio_row = [&](const QString& label, std::string_view first,
                       std::vector<QRadioButton*>& radios, bool output) {
    // Each row has a parent of its own, so that its radios exclude only each other.
    auto* holder = new QWidget(encodings);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(new QLabel(label, holder));
    QRadioButton* keep = ui::NamedRadio(first, first);
    keep->setChecked(true);
    radios.push_back(keep);
    layout->addWidget(keep);
    for (int i = 0; i < 4; ++i) {
      const char* caption = kEncodingCaptions[i];
      // Output radios take names from kOutputKeys so that the two rows never share object names.
      QRadioButton* radio = ui::NamedRadio(output ? kOutputKeys[i + 1] : caption, caption);
      radios.push_back(radio);
      layout->addWidget(radio);
    }
    layout->addStretch(1);
    encodings_layout->addWidget(holder);
  };
  radio_row(QStringLiteral("输入编码："), "自动识别", input_radios_, false);
  radio_row(QStringLiteral("输出编码："), "保留原来", output_radios_, true);
  root->addWidget(encodings);

  // Script.
  QGroupBox* script = ui::NamedGroup("繁简体处理", "繁简体处理");
  auto* script_layout = new QHBoxLayout(script);
  script_box_ = ui::NamedCheck("选择框繁简转换", "繁 简\n转 换");
  script_layout->addWidget(script_box_);
  script_layout->addSpacing(16);
  auto* modes = new QWidget(script);
  auto* modes_layout = new QGridLayout(modes);
  modes_layout->setContentsMargins(0, 0, 0, 0);
  modes_layout->setHorizontalSpacing(28);
  modes_layout->setVerticalSpacing(14);
  // Two rows of three: i = 4 lands in row 1, column 1.
  for (int i = 0; i < 6; ++i) {
    QRadioButton* radio = ui::NamedRadio(kScriptCaptions[i], kScriptCaptions[i]);
    if (i == 0) radio->setChecked(true);
    script_radios_.push_back(radio);
    modes_layout->addWidget(radio, i / 3, i % 3);
  }
  script_layout->addWidget(modes);
  script_layout->addStretch(1);
  connect(script_box_, &QCheckBox::toggled, this, &ConverterWindow::UpdateScriptRadios);
  root->addWidget(script);

  progress_ = ui::Named(new QProgressBar(this), "进度条");
  // A 0-to-1 range at value 0 draws an empty bar, whereas a 0-to-0 range would make Qt draw a busy
  // indicator.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(22);
  root->addWidget(progress_);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  file_button_ = ui::Named(new QPushButton(kFileButtonCaption, this), "选择文件转换");
  folder_button_ = ui::Named(new QPushButton(kFolderButtonCaption, this), "选择文件夹转换");
  for (QPushButton* button : {file_button_, folder_button_}) {
    button->setMinimumSize(150, 44);
    actions->addWidget(button);
  }
  connect(file_button_, &QPushButton::clicked, this, &ConverterWindow::OnFileButton);
  connect(folder_button_, &QPushButton::clicked, this, &ConverterWindow::OnFolderButton);
  actions->addSpacing(6);
  actions->addWidget(new QLabel(QStringLiteral("过滤："), this));
  // An empty filter means all files; see FileFilterText.
  filter_ = ui::NamedEdit("编辑框过滤", "*.txt");
  filter_->setMaximumWidth(110);
  actions->addWidget(filter_);
  subfolder_box_ = ui::NamedCheck(kSubfolderCaption, kSubfolderCaption);
  subfolder_box_->setChecked(true);
  // This is connected to clicked rather than toggled, so only a user's click asks for
  // confirmation, and restoring the setting does not.
  connect(subfolder_box_, &QCheckBox::clicked, this, &ConverterWindow::OnSubfolderClicked);
  actions->addWidget(subfolder_box_);
  actions->addStretch(1);
  root->addLayout(actions);
  root->addStretch(1);

  // Sets the mode radios' enabled state from the checkbox's default.
  UpdateScriptRadios();
}

void ConverterWindow::UpdateScriptRadios() {
  // Disabled modes keep their checked state, so re-checking the box brings back the earlier
  // choice.
  for (QRadioButton* radio : script_radios_) radio->setEnabled(script_box_->isChecked());
}

ConversionOptions ConverterWindow::Options() const {
  ConversionOptions options;
  // A script mode is the checked index plus one, so the third radio (index 2) gives mode 3; with
  // the box unchecked, options.script keeps the value ConversionOptions starts with.
  options.input = static_cast<InputChoice>(std::max(0, CheckedIndex(input_radios_)));
  options.output = static_cast<OutputChoice>(std::max(0, CheckedIndex(output_radios_)));
  if (script_box_->isChecked()) {
    options.script = static_cast<ScriptMode>(std::max(0, CheckedIndex(script_radios_)) + 1);
  }
  options.ansi_region = region_->currentIndex();
  return options;
}

QString ConverterWindow::FileFilterText() const {
  const QString filter = filter_->text();
  return filter.isEmpty() ? QStringLiteral("*.*") : filter;
}

void ConverterWindow::OnFileButton() {
  // While a run is going on, this handler only requests a stop.
  if (IsRunning()) {  // the button that started the run stops it; the other is disabled
    file_button_->setText(kStoppingFileCaption);
    job_->RequestStop();
    return;
  }
  const QStringList chosen = ui::Dialogs::OpenFiles(
      this, QStringLiteral("选择要批量转换的多个文件："), file_button_->property("tag").toString(),
      QStringLiteral("文本文件(*.txt);;网页文件(*.htm *.html);;全部文件(*)"));
  // Cancelling the chooser changes nothing.
  if (chosen.isEmpty()) return;
  // The first file's folder becomes the tag where the chooser opens next. It is written to the
  // store at once, so it survives even if settings are never saved; the section must be selected
  // before the write.
  const QString folder = QFileInfo(chosen.first()).absolutePath();
  file_button_->setProperty("tag", folder);
  store_.SelectSection(ui::S(kSection));
  store_.WriteText(kFileFolderKey, ui::S(folder));
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.push_back(PathFromUtf8(ui::S(file)));
  StartRun(files, false);
}

void ConverterWindow::OnFolderButton() {
  if (IsRunning()) {
    folder_button_->setText(kStoppingFolderCaption);
    job_->RequestStop();
    return;
  }
  const QString folder = ui::Dialogs::ChooseFolder(
      this,
      QStringLiteral("选择要批量转换的文件(") + filter_->text() + QStringLiteral(")所在文件夹："),
      folder_button_->property("tag").toString());
  if (folder.isEmpty()) return;
  folder_button_->setProperty("tag", folder);
  store_.SelectSection(ui::S(kSection));
  store_.WriteText(kFolderKey, ui::S(folder));
  // When no file matches, nothing starts and no message is shown.
  const auto files = ListMatchingFiles(PathFromUtf8(ui::S(folder)), ui::S(FileFilterText()));
  if (files.empty()) return;
  StartRun(files, true);
}

bool ConverterWindow::StartRun(const std::vector<std::filesystem::path>& files, bool from_folder) {
  if (IsRunning() || files.empty()) return false;
  // Options are read once, so changes made during the run do not affect it.
  const ConversionOptions options = Options();
  const bool into_result_folder = subfolder_box_->isChecked();
  // The work lambda captures copies because it runs after StartRun returns. It reports each file
  // number against the total, and the finish callback passes the report to FinishRun.
  job_->Start<BatchReport>(
      [files, options, into_result_folder](StopFlag& stop, ui::Progress& progress) {
        return ConvertFiles(files, options, into_result_folder, stop,
                            [&progress](std::size_t number, std::size_t total) {
                              progress.SetCount(static_cast<std::int64_t>(number),
                                                static_cast<std::int64_t>(total));
                            });
      },
      [this](BatchReport report) { FinishRun(report); });
  // Only the starting button stays enabled, so it is the one that can stop the run.
  active_button_ = from_folder ? folder_button_ : file_button_;
  (from_folder ? file_button_ : folder_button_)->setEnabled(false);
  total_ = files.size();
  // The bar runs over the file count: for 25 files, 0 to 25.
  progress_->setRange(0, static_cast<int>(total_));
  ShowProgress();
  return true;
}

void ConverterWindow::ShowProgress() {
  const std::int64_t number = job_->progress().Done();
  progress_->setValue(static_cast<int>(number));
  if (active_button_ != nullptr && !job_->StopRequested()) {
    // For 25 files with 3 done, the caption reads " 处理中(25:3)"; once a stop is requested, the
    // stopping caption is left alone.
    active_button_->setText(QStringLiteral(" 处理中(%1:%2)").arg(total_).arg(number));
  }
}

void ConverterWindow::FinishRun(const BatchReport& report) {
  ShowProgress();
  // ShowIdle runs only after the summary dialog returns.
  ui::Dialogs::Show(this, ui::Q(BatchSummaryMessage(report)), ui::Q(kBatchDoneTitle));
  ShowIdle();
}

void ConverterWindow::ShowIdle() {
  progress_->setValue(0);
  file_button_->setEnabled(true);
  folder_button_->setEnabled(true);
  file_button_->setText(kFileButtonCaption);
  folder_button_->setText(kFolderButtonCaption);
  // With no active button, later ShowProgress calls leave the captions alone.
  active_button_ = nullptr;
}

void ConverterWindow::OnSubfolderClicked(bool checked) {
  // Only unchecking needs confirmation, because results would then replace the originals.
  if (checked) return;
  const auto answer = ui::Dialogs::Ask(
      this,
      QStringLiteral(
          "您确定要将转换的结果写回原文件吗？在决定这么做之前请自行备份原文件，否则一旦转换错误，"
          "原文件将被覆盖找不回来了！"),
      QString(), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning);
  // Any answer but OK re-checks the box; setChecked emits no clicked signal, so this handler does
  // not run again.
  if (answer != QMessageBox::Ok) subfolder_box_->setChecked(true);
}

bool ConverterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == banner_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    open_url_(QUrl(kHomePage));
    // Returning true consumes the release so that nothing else handles it.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ConverterWindow::BindSettings() {
  // The section is chosen before any control is bound.
  settings_.Section(ui::S(kSection));
  for (QRadioButton* radio : input_radios_) settings_.Radio(radio);
  // The first output caption differs from every input caption, so it binds like the input radios;
  // indexes 1 to 4 use kOutputKeys.
  settings_.Radio(output_radios_[0]);
  for (std::size_t i = 1; i <= 4; ++i) BindRadioByKey(settings_, kOutputKeys[i], output_radios_[i]);
  for (QRadioButton* radio : script_radios_) settings_.Radio(radio);
  settings_.Check(subfolder_box_);
  settings_.Value(
      "繁简转换", [this] { return std::string(BoolSettingText(script_box_->isChecked())); },
      [this](const std::string& text) { script_box_->setChecked(text == BoolSettingText(true)); });
  // These tags use the same keys the buttons write at once, so saving repeats those writes.
  settings_.Text("过滤", filter_)
      .Tag(std::string(kFileFolderKey), file_button_)
      .Tag(std::string(kFolderKey), folder_button_);
  settings_.Number(
      "ANSI地区编码", [this] { return region_->currentIndex(); },
      [this](std::int64_t region) {
        // A stored index outside the combo's items is ignored, and the current region stays.
        if (region >= 0 && region < region_->count()) {
          region_->setCurrentIndex(static_cast<int>(region));
        }
      });
}

void ConverterWindow::SaveSettings() {
  settings_.Save(store_);
  SaveWindowPlacement(store_, *this, "");
}

void ConverterWindow::RestoreSettings() {
  settings_.Restore(store_);
  // Re-derives the mode radios' enabled state from the restored checkbox, whatever signals the
  // restore emitted.
  UpdateScriptRadios();
  RestoreWindowPlacement(store_, *this, "");
}

void ConverterWindow::closeEvent(QCloseEvent* event) {
  // The file in hand is finished (or left whole): a run never leaves a file half-written.
  job_->StopAndWait();
  // Controls are reset here directly rather than through FinishRun.
  ShowIdle();
  // Settings are saved on every close, not only through the save tile.
  SaveSettings();
  QWidget::closeEvent(event);
}

}  // namespace brenvo
