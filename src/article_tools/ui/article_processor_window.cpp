/*
 * Builds the article processor's settings window and its preview window. Controls are laid out row
 * by row and bound to saved settings, and their enabled state follows the checkboxes through
 * UpdateEnabling. Settings reads every control into a ProcessorSettings, which
 * ArticleProcessor::Prepare checks before any file is chosen. StartBatch then hands a prepared
 * processor to the background job; ShowProgress names the file in progress and Finish shows the
 * report. The run buttons double as stop buttons while a batch runs. QuickPreview runs the same
 * settings on sample text in a window placed beside this one.
 */
#include "article_tools/ui/article_processor_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

#include "core/file_io.h"
#include "ui/dialogs.h"
#include "ui/list_editor.h"
#include "ui/widgets.h"

namespace brenvo {
namespace {

using ui::Q;
using ui::S;

// Section names passed to ToolWindow for the two windows.
constexpr std::string_view kSection = "文章自动处理器";
constexpr std::string_view kPreviewSection = "文章自动处理器预览窗口";
// Finish puts these captions back, so they must match the texts the run buttons are built with.
const QString kRunCaption = QStringLiteral("批量处理");
const QString kFolderCaption = QStringLiteral("  批量处理(文件夹)");
const QString kStopCaption = QStringLiteral("停止处理");
const QString kStoppingCaption = QStringLiteral("停止中..");

// Items are added in the given order; Settings and the index bindings use the position, so the
// order must match the enum the index is cast to.
QComboBox* NamedCombo(std::string_view name, std::initializer_list<const char*> items) {
  auto* combo = ui::Named(new QComboBox, name);
  for (const char* item : items) combo->addItem(QString::fromUtf8(item));
  return combo;
}

// Empty or non-numeric text reads as 0, which QString::toLongLong gives on failure.
std::int64_t Number(const QLineEdit* box) { return box->text().trimmed().toLongLong(); }

// Six sample lines joined by CR LF, with no break after the last.
std::string SampleBody() {
  std::string body;
  for (int i = 1; i <= 6; ++i) {
    if (i > 1) body += "\r\n";
    body += "**************     这是文本行" + std::to_string(i) + "。    **************。";
  }
  return body;
}

// Clock ticks as a seed, so each preview and each batch draws differently.
std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The trailing stretch keeps each row's widgets packed to the left.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) row->addWidget(widget);
  row->addStretch(1);
  return row;
}

QLabel* Label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

}  // namespace

// Only the original title and body are bound to saved settings; the two result boxes are read-only
// outputs.
ProcessorPreviewWindow::ProcessorPreviewWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, std::string(kPreviewSection), owner) {
  setWindowTitle(QStringLiteral("文章打乱快速预览。"));
  auto* grid = new QGridLayout(this);
  title_ = ui::NamedEdit("编辑框原标题", "##这是标题##这是标题2##这是标题3##这是标题4##");
  body_ = ui::NamedTextBox("编辑框原内容", SampleBody());
  new_title_ = ui::NamedEdit("编辑框新标题");
  new_body_ = ui::NamedTextBox("编辑框新内容");
  new_title_->setReadOnly(true);
  new_body_->setReadOnly(true);
  grid->addWidget(title_, 0, 0);
  grid->addWidget(new_title_, 0, 1);
  grid->addWidget(body_, 1, 0);
  grid->addWidget(new_body_, 1, 1);
  binding().Text("原标题", title_).Text("原内容", body_);
  resize(640, 420);
}

// The body goes through ToStoredLines before Process and FromStoredLines after. Process changes
// title and body in place, and it sees the body in the stored line form.
void ProcessorPreviewWindow::Show(ArticleProcessor& processor) {
  std::string title = S(title_->text());
  std::string body = ui::ToStoredLines(body_->toPlainText());
  processor.Process(title, body);
  new_title_->setText(Q(title));
  new_body_->setPlainText(ui::FromStoredLines(body));
}

ArticleProcessorWindow::ArticleProcessorWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, std::string(kSection), owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);

  keywords_ = ui::NamedButton("按钮关键词组", "输入关键词列表..");
  call_ = NamedCombo("组合框块调用", {"不重复随机", "自然随机", "顺序调用"});
  prefix_ = ui::NamedEdit("编辑框1", "", 80);
  suffix_ = ui::NamedEdit("编辑框2", "", 80);
  root->addLayout(Row({keywords_, Label("调用方式："), call_, Label("关键词前缀："), prefix_,
                       Label("关键词后缀："), suffix_}));

  title_insert_ = ui::NamedCheck("选择框标题插入词", "插入到标题");
  title_place_ = NamedCombo("组合框标题插入选项", {"随机位置", "标题前", "标题后", "标题前或后"});
  separators_ = ui::NamedEdit("编辑框间隔符", "，！ ？", 80);
  separators_help_ = ui::NamedButton("按钮间隔符说明", "？");
  clear_title_ = ui::NamedCheck("选择框清空标题", "先清空原标题");
  root->addLayout(Row({title_insert_, title_place_, Label("间隔符："), separators_,
                       separators_help_, clear_title_}));

  body_insert_ = ui::NamedCheck("选择框正文插入词", "插入到正文");
  whole_ = ui::NamedRadio("单选框全文", "全文随机");
  whole_->setChecked(true);
  body_min_ = ui::NamedEdit("编辑框插入最少2", "2", 40);
  body_max_ = ui::NamedEdit("编辑框插入最多2", "6", 40);
  root->addLayout(Row({body_insert_, whole_, Label("次数："), body_min_, Label("到"), body_max_}));
  paragraphs_ = ui::NamedRadio("单选框段落", "段落插入");
  paragraph_ = NamedCombo("组合框段落", {"段落内随机位置", "段落前后", "段落前", "段落后",
                                         "段落前或段落后", "句子内随机位置"});
  paragraph_min_ = ui::NamedEdit("编辑框段落内次数1", "1", 40);
  paragraph_max_ = ui::NamedEdit("编辑框段落内次数2", "6", 40);
  different_ = ui::NamedCheck("选择框每次不同", "每次插入不同关键词");
  sentence_end_ = ui::NamedEdit("编辑框句子结尾符", "。", 50);
  root->addLayout(
      Row({paragraphs_, paragraph_, Label("最多插入次数："), paragraph_min_, Label("到"),
           paragraph_max_, different_, Label("句子结尾符："), sentence_end_}));

  shuffle_title_ = ui::NamedCheck("选择框标题打乱", "自动打乱标题");
  sentence_title_ = ui::NamedCheck("选择框文章一句", "文章随机一句插入到标题");
  sentence_place_ = NamedCombo("组合框插入选项", {"随机位置", "标题前", "标题后", "标题前或后"});
  root->addLayout(Row({shuffle_title_, sentence_title_, sentence_place_}));

  replace_ = ui::NamedCheck("选择框正文替换", "正文替换");
  pattern_ = ui::NamedEdit("编辑框匹配式");
  replacement_ = ui::NamedEdit("编辑框替换式");
  regex_ = ui::NamedCheck("选择框正则", "启用正则");
  ignore_case_ = ui::NamedCheck("选择框忽视大小写", "忽视大小写");
  root->addLayout(Row({replace_, pattern_, Label("—"), replacement_, ignore_case_, regex_}));

  shuffle_body_ = ui::NamedCheck("选择框正文打乱", "打乱正文");
  shuffle_separators_ = ui::NamedEdit("编辑框打乱符号", "。！\r\n，,？", 120);
  shuffle_help_ = ui::NamedButton("按钮打乱符号说明", "？");
  title_body_ = ui::NamedCheck("选择框标题插入", "标题插入正文");
  title_min_ = ui::NamedEdit("编辑框插入最少", "1", 40);
  title_max_ = ui::NamedEdit("编辑框插入最多", "4", 40);
  original_title_ = ui::NamedCheck("选择框原标题", "使用原标题");
  root->addLayout(Row({shuffle_body_, Label("符号："), shuffle_separators_, shuffle_help_}));
  root->addLayout(
      Row({title_body_, Label("次数："), title_min_, Label("到"), title_max_, original_title_}));

  encoding_ = NamedCombo("组合框编码", {"ANSI", "UTF-8", "Unicode"});
  filter_ = ui::NamedEdit("编辑框文件夹过滤", "*.txt", 80);
  files_button_ = ui::NamedButton("按钮批量处理", "批量处理");
  folder_button_ = ui::NamedButton("按钮批量处理文件夹", "  批量处理(文件夹)");
  auto* preview = ui::NamedButton("按钮预览效果", "预览效果");
  root->addLayout(
      Row({Label("文件编码："), encoding_, filter_, preview, files_button_, folder_button_}));

  // Each of these checkboxes gates other controls, so toggling any of them re-runs UpdateEnabling.
  for (QCheckBox* box :
       {title_insert_, body_insert_, replace_, shuffle_body_, title_body_, sentence_title_}) {
    connect(box, &QCheckBox::toggled, this, &ArticleProcessorWindow::UpdateEnabling);
  }
  // Radio buttons with one parent are exclusive, so whole_ toggles whenever the choice moves to or
  // from paragraphs_; one connection covers both.
  connect(whole_, &QRadioButton::toggled, this, &ArticleProcessorWindow::UpdateEnabling);
  // The paragraph mode decides which count and sentence fields apply.
  connect(paragraph_, &QComboBox::currentIndexChanged, this,
          &ArticleProcessorWindow::UpdateEnabling);
  connect(keywords_, &QPushButton::clicked, this, &ArticleProcessorWindow::EditKeywords);
  connect(separators_help_, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Inform(
        this, QStringLiteral(
                  "当插入关键词的位置为标题前或标题后时，本间隔符用来分隔插入的关键词和原标题。\r\n"
                  "如果想要多个间隔符随机变化，可连续输入多个符号，如‘！，。？’"));
  });
  connect(shuffle_help_, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Inform(this, QStringLiteral("符号就是用来分割文章的。可以并连多种符号，程序会自动"
                                             "拆分为多个单符号对文章进行分割打乱！"));
  });
  connect(files_button_, &QPushButton::clicked, this, &ArticleProcessorWindow::ChooseFiles);
  connect(folder_button_, &QPushButton::clicked, this, &ArticleProcessorWindow::ChooseFolder);
  connect(preview, &QPushButton::clicked, this, &ArticleProcessorWindow::QuickPreview);
  // Progress from the background job is shown as the name of the current file.
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, &ArticleProcessorWindow::ShowProgress);

  // A getter and setter over a combo's index. The setter ignores a saved index outside the combo's
  // items, keeping the current choice.
  auto index = [](QComboBox* combo) {
    return std::pair{[combo]() -> std::int64_t { return combo->currentIndex(); },
                     [combo](std::int64_t i) {
                       if (i >= 0 && i < combo->count())
                         combo->setCurrentIndex(static_cast<int>(i));
                     }};
  };
  // Binds a combo's index as a number under key.
  auto bind_index = [&](std::string key, QComboBox* combo) {
    auto [get, set] = index(combo);
    binding().Number(std::move(key), get, set);
  };
  for (QCheckBox* box :
       {title_insert_, clear_title_, body_insert_, different_, shuffle_title_, sentence_title_,
        replace_, regex_, ignore_case_, shuffle_body_, title_body_, original_title_}) {
    binding().Check(box);
  }
  binding().Radio(whole_).Radio(paragraphs_);
  bind_index("插入选项", sentence_place_);
  bind_index("块调用", call_);
  bind_index("标题插入选项", title_place_);
  bind_index("段落插入选项", paragraph_);
  bind_index("编码", encoding_);
  binding()
      .Text("匹配式", pattern_)
      .Text("替换式", replacement_)
      .Value(
          "打乱符号", [this] { return ui::ToStoredLines(shuffle_separators_->text()); },
          [this](const std::string& text) { shuffle_separators_->setText(Q(text)); })
      .Text("插入最少", title_min_)
      .Text("插入最多", title_max_)
      .Text("间隔符", separators_)
      .Text("插入最少2", body_min_)
      .Text("插入最多2", body_max_)
      .Text("全文最少", body_min_)
      .Text("全文最多", body_max_)
      .Tag("关键词组", keywords_)
      .Text("前缀", prefix_)
      .Text("后缀", suffix_)
      .Text("文件夹过滤", filter_)
      .Text("段落内次数1", paragraph_min_)
      .Text("段落内次数2", paragraph_max_)
      .Text("句子结尾符", sentence_end_);
  resize(760, 330);
  // Run once so the enabled state matches the defaults before anything is restored.
  UpdateEnabling();
}

// Stops any running batch before the window and its controls go away.
ArticleProcessorWindow::~ArticleProcessorWindow() { StopJobs(); }

// Mirrors the settings' dependencies: a control is enabled only while the option that uses it is
// on.
void ArticleProcessorWindow::UpdateEnabling() {
  const bool title = title_insert_->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{title_place_, separators_, separators_help_, clear_title_}) {
    w->setEnabled(title);
  }
  const bool body = body_insert_->isChecked();
  whole_->setEnabled(body);
  paragraphs_->setEnabled(body);
  body_min_->setEnabled(body && whole_->isChecked());
  body_max_->setEnabled(body && whole_->isChecked());
  const bool paragraph = body && paragraphs_->isChecked();
  paragraph_->setEnabled(paragraph);
  const int mode = paragraph_->currentIndex();
  // Only modes 0 (random place in a paragraph) and 5 (random place in a sentence) take the counts
  // and the each-different choice; mode 5 alone uses the sentence end.
  const bool counted = paragraph && (mode == 0 || mode == 5);
  paragraph_min_->setEnabled(counted);
  paragraph_max_->setEnabled(counted);
  different_->setEnabled(counted);
  sentence_end_->setEnabled(paragraph && mode == 5);
  sentence_place_->setEnabled(sentence_title_->isChecked());
  const bool replace = replace_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{pattern_, replacement_, regex_, ignore_case_}) {
    w->setEnabled(replace);
  }
  shuffle_separators_->setEnabled(shuffle_body_->isChecked());
  shuffle_help_->setEnabled(shuffle_body_->isChecked());
  const bool title_body = title_body_->isChecked();
  title_min_->setEnabled(title_body);
  title_max_->setEnabled(title_body);
  original_title_->setEnabled(title_body);
}

// Reads the controls as they are now, whether enabled or not.
ProcessorSettings ArticleProcessorWindow::Settings() const {
  ProcessorSettings s;
  s.keywords = ui::ToStoredLines(keywords_->property("tag").toString());
  // max(0, …) turns a combo's -1 (no current item) into the first item; each cast relies on the
  // item order matching its enum.
  s.call = static_cast<KeywordCall>(std::max(0, call_->currentIndex()));
  s.prefix = S(prefix_->text());
  s.suffix = S(suffix_->text());
  s.title_insert = title_insert_->isChecked();
  s.title_place = static_cast<TitlePlace>(std::max(0, title_place_->currentIndex()));
  s.separators = S(separators_->text());
  s.clear_title = clear_title_->isChecked();
  s.body_insert = body_insert_->isChecked();
  s.whole_body = whole_->isChecked();
  s.body_min = Number(body_min_);
  s.body_max = Number(body_max_);
  s.paragraph = static_cast<ParagraphMode>(std::max(0, paragraph_->currentIndex()));
  s.paragraph_min = Number(paragraph_min_);
  s.paragraph_max = Number(paragraph_max_);
  s.different_each = different_->isChecked();
  s.sentence_end = S(sentence_end_->text());
  s.shuffle_title = shuffle_title_->isChecked();
  s.sentence_into_title = sentence_title_->isChecked();
  s.sentence_place = static_cast<TitlePlace>(std::max(0, sentence_place_->currentIndex()));
  s.replace = replace_->isChecked();
  s.pattern = S(pattern_->text());
  s.replacement = S(replacement_->text());
  s.regex = regex_->isChecked();
  s.ignore_case = ignore_case_->isChecked();
  s.shuffle_body = shuffle_body_->isChecked();
  s.shuffle_separators = ui::ToStoredLines(shuffle_separators_->text());
  s.title_into_body = title_body_->isChecked();
  s.title_min = Number(title_min_);
  s.title_max = Number(title_max_);
  s.original_title = original_title_->isChecked();
  s.encoding = static_cast<ArticleEncoding>(std::max(0, encoding_->currentIndex()));
  s.folder_filter = S(filter_->text());
  return s;
}

// The keyword list lives in the button's tag property, not its caption; a cancelled editor leaves
// it unchanged.
void ArticleProcessorWindow::EditKeywords() {
  const std::optional<QString> text =
      EditList(keywords_->property("tag").toString(),
               QStringLiteral("请输入关键词列表，一行一个，将按调用方式设置调用！"), {}, this);
  if (text) keywords_->setProperty("tag", *text);
}

void ArticleProcessorWindow::ChooseFiles() {
  // While a batch runs this button is the stop button: it asks the job to stop and shows the
  // stopping caption until Finish resets it.
  if (job().IsRunning()) {
    job().RequestStop();
    if (running_button_) running_button_->setText(kStoppingCaption);
    return;
  }
  // Checks the settings with a throwaway seed before the file dialog, so a bad setting is reported
  // before any files are chosen; StartBatch prepares its own processor.
  auto prepared = ArticleProcessor::Prepare(Settings(), 1);
  if (!prepared) {
    ui::Dialogs::Inform(this, Q(prepared.error().message));
    return;
  }
  const QStringList chosen =
      ui::Dialogs::OpenFiles(this, QStringLiteral("请选择多个文件，将根据当前设置修改"), QString(),
                             QStringLiteral("文本文件 (*.txt);;网页文件 (*.htm);;全部文件 (*)"));
  if (chosen.isEmpty()) return;
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.push_back(PathFromUtf8(S(file)));
  StartBatch(files, false);
}

void ArticleProcessorWindow::ChooseFolder() {
  if (job().IsRunning()) {
    job().RequestStop();
    if (running_button_) running_button_->setText(kStoppingCaption);
    return;
  }
  auto prepared = ArticleProcessor::Prepare(Settings(), 1);
  if (!prepared) {
    ui::Dialogs::Inform(this, Q(prepared.error().message));
    return;
  }
  const QString folder = ui::Dialogs::ChooseFolder(
      this, QStringLiteral("请选择要处理的文件夹。文件夹下的文件将被根据当前设置修改"));
  if (folder.isEmpty()) return;
  // The folder's files are picked by the filter box's pattern.
  StartBatch(ArticleFolderFiles(PathFromUtf8(S(folder)), S(filter_->text())), true);
}

bool ArticleProcessorWindow::StartBatch(const std::vector<std::filesystem::path>& files,
                                        bool folder_run) {
  // Refuses a second batch and an empty list, such as a folder with no matching files.
  if (job().IsRunning() || files.empty()) return false;
  auto prepared = ArticleProcessor::Prepare(Settings(), ClockSeed());
  if (!prepared) {
    ui::Dialogs::Inform(this, Q(prepared.error().message));
    return false;
  }
  std::shared_ptr<ArticleProcessor> processor = *prepared;
  // Results go to the first file's folder.
  const std::filesystem::path output_dir = files.front().parent_path();
  // The task copies the list, the folder and the shared processor, so the background run does not
  // read the window's members. Each file's 1-based number goes to progress as i of the total.
  const bool started = job().Start<ArticleFileReport>(
      [files, output_dir, processor](StopFlag& stop, ui::Progress& progress) {
        return ProcessArticleFiles(files, output_dir, *processor, stop, [&](std::size_t i) {
          progress.SetCount(static_cast<std::int64_t>(i), static_cast<std::int64_t>(files.size()));
        });
      },
      [this](ArticleFileReport report) { Finish(report); });
  // If the job does not start, the buttons and files_ stay as they were.
  if (!started) return false;
  // Kept so ShowProgress can name the file being worked on.
  files_ = files;
  folder_run_ = folder_run;
  // The button that started the run becomes the stop button, and the other one is disabled until
  // Finish.
  running_button_ = folder_run ? folder_button_ : files_button_;
  running_button_->setText(kStopCaption);
  (folder_run ? files_button_ : folder_button_)->setEnabled(false);
  return true;
}

void ArticleProcessorWindow::ShowProgress() {
  const std::int64_t number = job().progress().Done();
  // Done holds the 1-based number from on_file, so 3 names files_[2]; 0, or a number past the
  // list, shows nothing.
  if (number <= 0 || number > static_cast<std::int64_t>(files_.size())) return;
  ShowStatus(QStringLiteral("(%1)正在处理 ").arg(number) +
             Q(PathToUtf8(files_[static_cast<std::size_t>(number - 1)].filename())));
}

// Resets both buttons whichever one ran. If any files were unread or unwritten, it copies them
// into a FileRunReport so FileRunMessage can list them.
void ArticleProcessorWindow::Finish(const ArticleFileReport& report) {
  files_button_->setText(kRunCaption);
  folder_button_->setText(kFolderCaption);
  files_button_->setEnabled(true);
  folder_button_->setEnabled(true);
  running_button_ = nullptr;
  ShowStatus(QStringLiteral("处理完成！"));
  // A run without failures only shows the status line.
  if (report.unreadable.empty() && report.unwritten.empty()) return;
  FileRunReport left;
  left.unreadable = report.unreadable;
  left.unwritable = report.unwritten;
  left.ended_by = report.ended_by;
  ui::Dialogs::Show(this, Q(FileRunMessage("处理完成！", left)));
}

// Prepares a fresh processor with a clock seed on each click, so repeated previews differ.
void ArticleProcessorWindow::QuickPreview() {
  auto prepared = ArticleProcessor::Prepare(Settings(), ClockSeed());
  if (!prepared) {
    ui::Dialogs::Inform(this, Q(prepared.error().message));
    return;
  }
  // The preview is made once and restored from its saved settings; preview_ is a QPointer, so a
  // deleted preview is made anew.
  if (!preview_) {
    preview_ = new ProcessorPreviewWindow(context(), this);
    preview_->Restore();
  }
  preview_->Show(**prepared);
  // Side by side, centred together on the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Both windows are centred as one block. Frames 800 and 660 wide, on a screen centred at x 960,
  // give a block 1460 wide: this window goes at x 230 and the preview at 1030.
  const int width = frameGeometry().width() + preview_->frameGeometry().width();
  const int left = screen.center().x() - width / 2;
  // Each window is centred vertically on its own height.
  move(left, screen.center().y() - frameGeometry().height() / 2);
  preview_->move(left + frameGeometry().width(),
                 screen.center().y() - preview_->frameGeometry().height() / 2);
  preview_->show();
  preview_->raise();
}

}  // namespace brenvo
