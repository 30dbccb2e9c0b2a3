#include "workbench/generation_panel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "composition/unresolved_references.h"
#include "core/file_io.h"
#include "core/folder_emptying.h"
#include "generation/output_targets.h"
#include "generation/panel_settings.h"
#include "library/library_stores.h"
#include "library/read_only_libraries.h"
#include "settings/settings_store.h"
#include "ui/background_job.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/window_position.h"
#include "ui/desktop.h"
#include "ui/list_editor.h"
#include "workbench/help_pages.h"
#include "workbench/preview_window.h"
#include "workbench/workbench_rules.h"

namespace brenvo {

namespace {

using ui::Named;
using ui::NamedButton;
using ui::NamedCheck;
using ui::NamedEdit;
using ui::NamedRadio;
using ui::Q;
using ui::S;
namespace k = generation_keys;

constexpr const char* kLeftPrompt = "左边";
constexpr const char* kRightPrompt = "右边";

}  // namespace

// Forwards the run's reports from the worker to the window's thread.
class GenerationPanel::Observer : public RunObserver {
 public:
  explicit Observer(GenerationPanel* panel) : panel_(panel) {}
  void Message(std::string_view text) override {
    Post([panel = panel_, text = Q(text)] { ui::Dialogs::Inform(panel, text); });
  }
  void CompletedPath(std::string_view path) override {
    Post([panel = panel_, path = Q(path)] { panel->path_->setText(path); });
  }
  void Progress(const RunProgress& progress) override {
    Post([panel = panel_, loop = Q(progress.loop_text), count = Q(progress.count_text)] {
      panel->host_.set_counter(loop);
      if (!count.isEmpty()) panel->SetStatus(count);
    });
  }
  void Unresolved(const std::vector<std::string>& names) override {
    Post([panel = panel_, notice = Q(UnresolvedReferencesText(names))] {
      panel->run_notice_ = notice;
      panel->SetStatus(panel->last_status_);
    });
  }
  void Phase(RunPhase phase) override {
    Post([panel = panel_, phase] { panel->OnRunPhase(phase); });
  }

 private:
  template <typename F>
  void Post(F f) {
    QMetaObject::invokeMethod(panel_, std::move(f), Qt::QueuedConnection);
  }
  GenerationPanel* panel_;
};

GenerationPanel::GenerationPanel(SettingsStore& settings, Host host, QWidget* parent)
    : QWidget(parent), settings_(settings), host_(std::move(host)) {
  setObjectName(QStringLiteral("生成面板内容"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);

  path_label_ = Named(new QLabel(QStringLiteral("保存目录：")), "标签保存路径");
  path_ = NamedEdit("编辑框保存路径");
  auto* choose = NamedButton("按钮选择", "..");
  choose->setFixedWidth(28);
  choose->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* clear_dir = NamedButton("按钮选择1", "×");
  clear_dir->setFixedWidth(28);
  extension_ = NamedEdit("编辑框扩展名", {}, 50);
  upper_limit_ = NamedEdit("编辑框上限", {}, 70);
  generate_ = NamedButton("按钮生成", "生成");
  preview_ = NamedButton("按钮预览", "预览");
  auto* path_row = new QHBoxLayout;
  path_row->addWidget(path_label_);
  path_row->addWidget(path_, 1);
  path_row->addWidget(choose);
  path_row->addWidget(clear_dir);
  path_row->addWidget(new QLabel(QStringLiteral("扩展名：")));
  path_row->addWidget(extension_);
  path_row->addWidget(new QLabel(QStringLiteral("最高生成篇数：")));
  path_row->addWidget(upper_limit_);
  path_row->addWidget(generate_);
  path_row->addWidget(preview_);
  grid->addLayout(path_row, 0, 0);

  to_directory_ = NamedRadio("单选框不使用", k::kToDirectory.key);
  to_file_ = NamedRadio("单选框单文件", k::kToFile.key);
  to_access_ = NamedRadio("单选框生成ACC", k::kToAccess.key);
  to_site_group_ = NamedRadio("单选框递变站群", k::kToSiteGroup.key);
  auto* targets = new QButtonGroup(this);
  auto* target_row = new QHBoxLayout;
  for (QRadioButton* r : {to_directory_, to_file_, to_access_, to_site_group_}) {
    targets->addButton(r);
    target_row->addWidget(r);
  }
  target_row->addStretch(1);
  grid->addLayout(target_row, 1, 0);

  subdirectories_ = NamedCheck("选择框多目录", k::kSubdirectories.key);
  directory_count_ = NamedEdit("编辑框目录数", {}, 60);
  auto* subdir_help = NamedButton("按钮多目录说明", "?");
  subdir_help->setFixedWidth(24);
  letters_ = NamedCheck("选择框字母递进", k::kLetters.key);
  start_value_ = NamedEdit("编辑框起始值", {}, 50);
  existing_mdb_ = NamedCheck("选择框自定MDB", k::kExistingDatabase.key);
  several_mdb_ = NamedCheck("选择框多库", k::kSeveralDatabases.key);
  title_button_ = NamedButton("按钮2", "设置文章标题..");
  auto* option_row = new QHBoxLayout;
  option_row->addWidget(subdirectories_);
  option_row->addWidget(subdir_help);
  option_row->addWidget(new QLabel(QStringLiteral("目录数：")));
  option_row->addWidget(directory_count_);
  option_row->addSpacing(10);
  option_row->addWidget(letters_);
  option_row->addWidget(new QLabel(QStringLiteral("起始值：")));
  option_row->addWidget(start_value_);
  option_row->addStretch(1);
  option_row->addWidget(title_button_);
  grid->addLayout(option_row, 2, 0);

  table_ = NamedEdit("编辑框表名", {}, 80);
  title_column_ = NamedEdit("编辑框标题字段", {}, 30);
  content_column_ = NamedEdit("编辑框内容字段", {}, 30);
  random_column_ = NamedEdit("编辑框随机字段", {}, 30);
  description_column_ = NamedEdit("编辑框描述字段", {}, 30);
  custom_column_ = NamedEdit("编辑框自定字段", {}, 30);
  custom_values_ = NamedEdit("编辑框自定内容", {}, 120);
  database_list_ = NamedButton("按钮库列表", "库列表..");
  auto* access_help = NamedButton("按钮自定MDB说明", "?");
  access_help->setFixedWidth(24);
  auto* access_row = new QHBoxLayout;
  access_row->addWidget(existing_mdb_);
  access_row->addWidget(access_help);
  access_row->addWidget(new QLabel(QStringLiteral("数据表名：")));
  access_row->addWidget(table_);
  const std::pair<const char*, QLineEdit*> columns[] = {{"标题字段：", title_column_},
                                                        {"内容字段：", content_column_},
                                                        {"随机字段：", random_column_},
                                                        {"描述字段：", description_column_},
                                                        {"自定字段：", custom_column_}};
  for (const auto& [caption, box] : columns) {
    access_row->addWidget(new QLabel(QString::fromUtf8(caption)));
    access_row->addWidget(box);
  }
  access_row->addWidget(custom_values_);
  access_row->addSpacing(10);
  access_row->addWidget(several_mdb_);
  access_row->addWidget(database_list_);
  access_row->addStretch(1);
  grid->addLayout(access_row, 3, 0);
  grid->setRowStretch(4, 1);
  connect(access_help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Inform(
        this, QStringLiteral("字段序号从 1 开始数；描述取文章开头 70 到 90 个字；随机字段写入 9 位"
                             "随机数字；自定内容用“|”分隔，每篇随机写入其中一个；序号为 0 "
                             "表示不写该字段；已有的库必须已经含有所填的数据表和字段。"));
  });
  connect(database_list_, &QPushButton::clicked, this, [this] {
    if (auto edited =
            EditList(database_list_->property("tag").toString(),
                     QStringLiteral("请输入 Access 数据库的路径，一行一个，程序将逐个生成"
                                    "到库\r\n请单击【导入文件路径】按钮来选择多个库文件："),
                     {}, this, kFileNames)) {
      database_list_->setProperty("tag", *edited);
    }
  });

  BuildTitleWindow();

  for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
      connect(b, &QAbstractButton::toggled, this, [this] { ApplyRules(); });
    }
  }
  for (QAbstractButton* b : title_window_->findChildren<QAbstractButton*>()) {
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
      connect(b, &QAbstractButton::toggled, this, [this] { ApplyRules(); });
    }
  }
  connect(generate_, &QPushButton::clicked, this, [this] { OnGenerateClicked(); });
  connect(preview_, &QPushButton::clicked, this, [this] { OnPreviewClicked(); });
  connect(choose, &QPushButton::clicked, this, [this] { OnChoosePath(); });
  connect(choose, &QWidget::customContextMenuRequested, this, [this] {
    ui::OpenOrSay(this,
                  QUrl::fromLocalFile(Q(NativePathText(S(path_->text()), S(QDir::homePath())))));
  });
  connect(clear_dir, &QPushButton::clicked, this, [this] { OnClearDirectory(); });
  connect(subdir_help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Inform(this, QStringLiteral("比如目录数为 10，则将在指定目录下新建 1-10 "
                                             "个子目录，然后在每个子目录下生成指定篇数的文章！"));
  });
  connect(title_button_, &QPushButton::clicked, this, [this] { ToggleTitleWindow(); });

  job_ = new ui::BackgroundJob(this);
  BindSettings();
  // Every control starts out as GenerationSettings does.
  SettingsStore defaults;
  WriteGenerationSettings(defaults, GenerationSettings{});
  binding_.Restore(defaults);
  ApplyRules();
}

GenerationPanel::~GenerationPanel() {
  // Before the run and the generator it uses are gone.
  job_->StopAndWait();
}

void GenerationPanel::BuildTitleWindow() {
  title_window_ = new QWidget(this, Qt::Tool);
  title_window_->setObjectName(QStringLiteral("文章标题设置"));
  title_window_->setWindowTitle(QStringLiteral("文章标题设置"));
  auto* layout = new QVBoxLayout(title_window_);

  source_group_ = Named(new QGroupBox(QStringLiteral("㈠ 用什么做标题呢？")), "图片框做标题");
  auto* source = new QGridLayout(source_group_);
  first_line_ = NamedRadio("单选框文章首行", k::kFirstLine.key);
  random_sentence_ = NamedRadio("单选框随机一句", "随机提取");
  remove_first_line_ = NamedCheck("选择框去掉", k::kRemoveFirstLine.key);
  clean_symbols_ = NamedCheck("选择框清除符号", k::kCleanSymbols.key);
  position_insert_ = NamedCheck("选择框位置插入", k::kInsertAtPosition.key);
  position_phrases_ = NamedButton("按钮位置词组", "词组..");
  insert_into_article_ = NamedCheck("选择框插入到文章", k::kInsertIntoArticle.key);
  decoration_ = NamedEdit("编辑框词组合", {}, 90);
  insertions_min_ = NamedEdit("编辑框次数1", {}, 36);
  insertions_max_ = NamedEdit("编辑框次数2", {}, 36);
  side_insert_ = NamedCheck("选择框左右插入", k::kSidePhrases.key);
  left_phrases_ = NamedButton("按钮左边词组", "左边词组..");
  right_phrases_ = NamedButton("按钮右边词组", "右边词组..");
  one_side_ = NamedCheck("选择框随机左右", k::kOneSideOnly.key);
  source->addWidget(first_line_, 0, 0);
  source->addWidget(remove_first_line_, 0, 1);
  source->addWidget(random_sentence_, 0, 2);
  source->addWidget(clean_symbols_, 0, 3, 1, 2);
  source->addWidget(position_insert_, 1, 0);
  source->addWidget(position_phrases_, 1, 1);
  {
    // The "?" beside the box says what the decoration and the count of the insertion mean.
    auto* cell = new QWidget;
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    line->addWidget(insert_into_article_);
    auto* help = NamedButton("按钮插入到文章说明", "?");
    help->setFixedWidth(24);
    line->addWidget(help);
    line->addStretch(1);
    source->addWidget(cell, 1, 2);
    connect(help, &QPushButton::clicked, this, [this] {
      ui::Dialogs::Inform(
          title_window_,
          QStringLiteral("组合：‘?’代表将插入的词，可在左右边添加其他修饰符号，如<b>和</b>\n"
                         "次数：要插入到随机位置的次数"));
    });
  }
  auto* insert_row = new QHBoxLayout;
  insert_row->addWidget(new QLabel(QStringLiteral("组合：")));
  insert_row->addWidget(decoration_);
  insert_row->addWidget(new QLabel(QStringLiteral("随机：")));
  insert_row->addWidget(insertions_min_);
  insert_row->addWidget(new QLabel(QStringLiteral("到")));
  insert_row->addWidget(insertions_max_);
  insert_row->addWidget(new QLabel(QStringLiteral("次")));
  source->addLayout(insert_row, 1, 3, 1, 2);
  source->addWidget(side_insert_, 2, 0);
  source->addWidget(left_phrases_, 2, 1);
  source->addWidget(right_phrases_, 2, 2);
  source->addWidget(one_side_, 2, 3);
  layout->addWidget(source_group_);

  length_group_ =
      Named(new QGroupBox(QStringLiteral("㈡ 标题太长、过短时的处理")), "图片框标题超出");
  auto* length = new QGridLayout(length_group_);
  too_long_ = NamedCheck("选择框超出", k::kCheckTooLong.key);
  too_long_chars_ = NamedEdit("编辑框字数", {}, 50);
  skip_too_long_ = NamedRadio("单选框不生成超出", k::kSkipTooLong.key);
  keep_left_ = NamedRadio("单选框只保留", "截取左边");
  keep_chars_ = NamedEdit("编辑框保留字数", {}, 50);
  minimum_ = NamedCheck("选择框最少字数", k::kCheckMinimum.key);
  minimum_chars_ = NamedEdit("编辑框最少字数", {}, 50);
  random_length_ = NamedCheck("选择框标题字数随机", k::kRandomLength.key);
  random_min_ = NamedEdit("编辑框字数最少", {}, 50);
  random_max_ = NamedEdit("编辑框字数最多", {}, 50);
  auto* too_long_row = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(too_long_), static_cast<QWidget*>(too_long_chars_),
                     static_cast<QWidget*>(skip_too_long_), static_cast<QWidget*>(keep_left_),
                     static_cast<QWidget*>(keep_chars_)}) {
    too_long_row->addWidget(w);
  }
  too_long_row->addStretch(1);
  length->addLayout(too_long_row, 0, 0);
  auto* short_row = new QHBoxLayout;
  short_row->addWidget(minimum_);
  short_row->addWidget(new QLabel(QStringLiteral("字数：")));
  short_row->addWidget(minimum_chars_);
  short_row->addSpacing(16);
  short_row->addWidget(random_length_);
  short_row->addWidget(random_min_);
  short_row->addWidget(new QLabel(QStringLiteral("到")));
  short_row->addWidget(random_max_);
  short_row->addStretch(1);
  length->addLayout(short_row, 1, 0);
  auto* too_long_group = new QButtonGroup(length_group_);
  too_long_group->addButton(skip_too_long_);
  too_long_group->addButton(keep_left_);
  layout->addWidget(length_group_);

  duplicate_group_ = Named(new QGroupBox(QStringLiteral("㈢ 标题重复时的处理")), "图片框标题重复");
  auto* duplicates = new QHBoxLayout(duplicate_group_);
  duplicate_skip_ = NamedRadio("单选框不生成重复", k::kDuplicateSkip.key);
  duplicate_rename_ = NamedRadio("单选框自动递进改名", k::kDuplicateRename.key);
  duplicate_overwrite_ = NamedRadio("单选框覆盖旧文件", k::kDuplicateOverwrite.key);
  // One exclusive group, as the targets are: a restored choice leaves no other one ticked.
  auto* duplicate_buttons = new QButtonGroup(duplicate_group_);
  for (QRadioButton* r : {duplicate_skip_, duplicate_rename_, duplicate_overwrite_}) {
    duplicate_buttons->addButton(r);
    duplicates->addWidget(r);
  }
  duplicates->addStretch(1);
  layout->addWidget(duplicate_group_);
  layout->addStretch(1);

  const QString list_prompt = QStringLiteral(
      "请输入关键词列表，一行一个，将随机不重复调用某一个，接续在随机一句的%1\r\n"
      "留空的话表示不插入随机关键词");
  connect(position_phrases_, &QPushButton::clicked, this, [this] {
    EditPhrases(position_phrases_,
                QStringLiteral("请输入关键词列表，一行一个，将随机调用某一个插入到文章标题中的某个"
                               "随机位置"));
  });
  connect(left_phrases_, &QPushButton::clicked, this, [this, list_prompt] {
    EditPhrases(left_phrases_, list_prompt.arg(QString::fromUtf8(kLeftPrompt)));
  });
  connect(right_phrases_, &QPushButton::clicked, this, [this, list_prompt] {
    EditPhrases(right_phrases_, list_prompt.arg(QString::fromUtf8(kRightPrompt)));
  });
}

void GenerationPanel::EditPhrases(QPushButton* button, const QString& prompt) {
  if (auto edited = EditList(button->property("tag").toString(), prompt, {}, title_window_)) {
    button->setProperty("tag", *edited);
  }
}

void GenerationPanel::ApplyRules() {
  const bool directory = to_directory_->isChecked();
  const bool access = to_access_->isChecked();
  const bool site_group = to_site_group_->isChecked();
  const bool single_file = to_file_->isChecked();
  // A control is enabled only when its parent is both enabled and ticked.
  auto follows = [](QWidget* child, const QAbstractButton* parent) {
    child->setEnabled(parent->isEnabled() && parent->isChecked());
  };
  subdirectories_->setEnabled(directory);
  follows(directory_count_, subdirectories_);
  existing_mdb_->setEnabled(access);
  several_mdb_->setEnabled(access);
  for (QWidget* w : {table_, title_column_, content_column_, random_column_, description_column_,
                     custom_column_, custom_values_}) {
    follows(w, existing_mdb_);
  }
  follows(database_list_, several_mdb_);
  letters_->setEnabled(site_group);
  start_value_->setEnabled(site_group);

  remove_first_line_->setEnabled(first_line_->isChecked());
  follows(position_phrases_, position_insert_);
  follows(insert_into_article_, position_insert_);
  for (QWidget* w : {decoration_, insertions_min_, insertions_max_}) {
    follows(w, insert_into_article_);
  }
  for (QWidget* w : {static_cast<QWidget*>(left_phrases_), static_cast<QWidget*>(right_phrases_),
                     static_cast<QWidget*>(one_side_)}) {
    follows(w, side_insert_);
  }
  for (QWidget* w : {static_cast<QWidget*>(too_long_chars_), static_cast<QWidget*>(skip_too_long_),
                     static_cast<QWidget*>(keep_left_)}) {
    follows(w, too_long_);
  }
  follows(keep_chars_, keep_left_);
  follows(minimum_chars_, minimum_);
  follows(random_min_, random_length_);
  follows(random_max_, random_length_);

  if (directory) {
    path_label_->setText(QStringLiteral("保存目录："));
  } else if (single_file) {
    path_label_->setText(QStringLiteral("文件路径："));
  } else if (site_group) {
    path_label_->setText(QStringLiteral("递变路径："));
  } else {
    path_label_->setText(several_mdb_->isChecked() ? QStringLiteral("不需填了：")
                                                   : QStringLiteral("MDB 路径："));
  }
  source_group_->setVisible(directory || access);
  length_group_->setVisible(directory || access);
  duplicate_group_->setVisible(directory);
  if (host_.set_hint && !IsRunning()) host_.set_hint(HintText());
}

QString GenerationPanel::HintText() const {
  if (to_access_->isChecked() && several_mdb_->isChecked()) {
    return QStringLiteral("请单击【库列表】按钮输入 Access 数据库列表！");
  }
  QString hint = QStringLiteral("请在【文章生成】里输入要");
  if (to_directory_->isChecked()) {
    hint += QStringLiteral("保存到的目录");
    if (subdirectories_->isChecked()) hint += QStringLiteral("(在该目录下按序号生成多目录)");
    hint += QStringLiteral("！文章标题当文件名，文件扩展名自由填写！");
  } else if (to_site_group_->isChecked()) {
    hint += QStringLiteral("保存到递变的文件路径，可插入‘*’代表递变数值");
  } else if (to_file_->isChecked()) {
    hint += QStringLiteral("保存到的单个文件路径！");
  } else {
    hint += QStringLiteral("保存到的");
    if (existing_mdb_->isChecked()) hint += QStringLiteral("已存在");
    hint += QStringLiteral("Access数据库文件！");
  }
  return hint;
}

GenerationSettings GenerationPanel::Snapshot() const {
  SettingsStore values;  // in memory only
  binding_.Save(values);
  return GenerationSettingsFromStore(values);
}

void GenerationPanel::SaveSettings() { binding_.Save(settings_); }

void GenerationPanel::RestoreSettings() {
  binding_.Restore(settings_);
  ApplyRules();
}

// One entry per saved value of generation/panel_settings.h, in its order: saving writes the
// keys in the order of a new settings file, and restoring reads each under the same name.
// Check boxes and radio buttons are stored under their captions, which are the keys.
void GenerationPanel::BindSettings() {
  auto text = [this](const SettingKey& key, QLineEdit* box) {
    binding_.Section(std::string(key.section)).Text(std::string(key.key), box);
  };
  auto tag = [this](const SettingKey& key, QPushButton* button) {
    binding_.Section(std::string(key.section)).Tag(std::string(key.key), button);
  };
  auto check = [this](const SettingKey& key, QAbstractButton* box) {
    binding_.Section(std::string(key.section)).Check(box);
  };
  text(k::kPath, path_);
  text(k::kUpperLimit, upper_limit_);
  text(k::kExtension, extension_);

  binding_.Section(std::string(k::kFirstLine.section)).Either(first_line_, random_sentence_);
  check(k::kRemoveFirstLine, remove_first_line_);
  check(k::kCleanSymbols, clean_symbols_);
  check(k::kInsertAtPosition, position_insert_);
  tag(k::kPositionPhrases, position_phrases_);
  check(k::kInsertIntoArticle, insert_into_article_);
  text(k::kDecoration, decoration_);
  text(k::kInsertionsMin, insertions_min_);
  text(k::kInsertionsMax, insertions_max_);
  check(k::kSidePhrases, side_insert_);
  tag(k::kLeftPhrases, left_phrases_);
  tag(k::kRightPhrases, right_phrases_);
  check(k::kOneSideOnly, one_side_);

  check(k::kCheckTooLong, too_long_);
  text(k::kTooLongChars, too_long_chars_);
  binding_.Section(std::string(k::kSkipTooLong.section)).Either(skip_too_long_, keep_left_);
  text(k::kKeepChars, keep_chars_);
  check(k::kCheckMinimum, minimum_);
  text(k::kMinimumChars, minimum_chars_);
  check(k::kRandomLength, random_length_);
  text(k::kRandomLengthMin, random_min_);
  text(k::kRandomLengthMax, random_max_);

  // The groups are read in the order of their read_rank: the last "真" wins.
  binding_.Section(std::string(k::kDuplicateSkip.section))
      .Group({duplicate_skip_, duplicate_rename_, duplicate_overwrite_},
             {duplicate_skip_, duplicate_overwrite_, duplicate_rename_});
  binding_.Section(std::string(k::kToDirectory.section))
      .Group({to_directory_, to_access_, to_file_, to_site_group_},
             {to_file_, to_access_, to_site_group_, to_directory_});
  check(k::kLetters, letters_);
  check(k::kSubdirectories, subdirectories_);
  text(k::kDirectoryCount, directory_count_);
  text(k::kStartValue, start_value_);
  check(k::kExistingDatabase, existing_mdb_);
  text(k::kTable, table_);
  text(k::kTitleColumn, title_column_);
  text(k::kContentColumn, content_column_);
  text(k::kRandomColumn, random_column_);
  text(k::kDescriptionColumn, description_column_);
  text(k::kCustomColumn, custom_column_);
  text(k::kCustomValues, custom_values_);
  check(k::kSeveralDatabases, several_mdb_);
  tag(k::kDatabaseList, database_list_);
}

std::vector<std::string> GenerationPanel::SavedKeys() const { return binding_.Keys(); }

void GenerationPanel::SetState(State state) {
  state_ = state;
  const bool run = state == State::kGenerating || state == State::kStoppingRun;
  const bool preview = state == State::kPreviewing || state == State::kStoppingPreview;
  generate_->setText(state == State::kStoppingRun ? QStringLiteral("稍等")
                     : run                        ? QStringLiteral("停止")
                                                  : QStringLiteral("生成"));
  preview_->setText(state == State::kStoppingPreview ? QStringLiteral("稍等")
                    : preview                        ? QStringLiteral("停止")
                                                     : QStringLiteral("预览"));
}

void GenerationPanel::LockLibraries(bool locked) {
  if (libraries_locked_ == locked) return;
  libraries_locked_ = locked;
  if (host_.set_libraries_locked) host_.set_libraries_locked(locked);
}

void GenerationPanel::OnRunPhase(RunPhase phase) {
  // Once the run has loaded its elements it reads no library: the trees may change them.
  if (phase != RunPhase::kPreparing) LockLibraries(false);
  if (const std::string_view caption = PhaseCaption(phase); !caption.empty()) {
    SetStatus(Q(caption));
  }
}

void GenerationPanel::StopAndWait() {
  if (state_ == State::kIdle) return;
  if (run_) run_->RequestStop();
  job_->StopAndWait();  // the completion is dropped: the panel ends the run here
  run_.reset();
  LockLibraries(false);
  SetState(State::kIdle);
}

void GenerationPanel::OnGenerateClicked() {
  if (state_ == State::kGenerating || state_ == State::kStoppingRun) {
    SetState(State::kStoppingRun);
    if (run_) run_->RequestStop();
    return;
  }
  if (state_ != State::kIdle) {
    ui::Dialogs::Inform(this, QStringLiteral("请等待上一个执行动作完成再生成！"));
    return;
  }
  GenerationRequest request;
  request.settings = Snapshot();
  request.user_home = S(QDir::homePath());
  run_notice_.clear();
  SetState(State::kGenerating);
  std::optional<RunSources> sources = host_.sources ? host_.sources() : std::nullopt;
  if (!sources) {
    RunResult failed;
    failed.status_text = "错误";
    Finish(failed);
    return;
  }
  request.templates = std::move(sources->templates);
  request.switches = sources->switches;
  LockLibraries(true);
  run_ = std::make_unique<GenerationRun>(generator_, job_->stop_flag());
  auto observer = std::make_shared<Observer>(this);
  GenerationRun* run = run_.get();
  job_->Start<RunResult>(
      [run, observer, request = std::move(request), directory = sources->element_directory,
       names = sources->element_libraries](StopFlag&, ui::Progress&) mutable {
        const ReadOnlyLibraries libraries(directory, names);
        request.libraries = libraries.Lists();
        return run->Run(request, *observer);
      },
      [this](RunResult result) { Finish(result); });
}

void GenerationPanel::Finish(const RunResult& result) {
  run_.reset();
  LockLibraries(false);
  SetState(State::kIdle);
  QApplication::beep();
  // The counts the command line reports too: what was written, what failed and why (in
  // the status text), what was skipped.
  QString status = Q(result.status_text);
  if (result.skipped > 0) status += QStringLiteral("；跳过 %1 篇").arg(result.skipped);
  SetStatus(status);
  emit RunFinished(result);
}

void GenerationPanel::OnPreviewClicked() {
  if (state_ == State::kPreviewing || state_ == State::kStoppingPreview) {
    SetState(State::kStoppingPreview);
    job_->RequestStop();
    return;
  }
  if (state_ != State::kIdle) {
    ui::Dialogs::Inform(this, QStringLiteral("请等待上一个执行动作完成再预览！"));
    return;
  }
  SetState(State::kPreviewing);
  run_notice_.clear();
  std::optional<RunSources> sources = host_.sources ? host_.sources() : std::nullopt;
  if (!sources) {
    SetState(State::kIdle);
    return;
  }
  SetStatus(Q(PhaseCaption(RunPhase::kPreparing)));
  LockLibraries(true);
  job_->Start<PreviewResult>(
      [this, sources = std::move(*sources)](StopFlag& stop, ui::Progress&) {
        const ReadOnlyLibraries libraries(sources.element_directory, sources.element_libraries);
        return GeneratePreview(sources.templates, libraries.Lists(), sources.switches, generator_,
                               stop);
      },
      [this](PreviewResult result) { FinishPreview(result); });
}

void GenerationPanel::FinishPreview(const PreviewResult& result) {
  LockLibraries(false);
  SetState(State::kIdle);
  run_notice_ = Q(UnresolvedReferencesText(result.unresolved));
  if (!result.prepared) {
    SetStatus(result.stopped ? QStringLiteral("预览被停止") : QString());
    emit PreviewFinished();
    return;
  }
  if (!preview_window_) {
    preview_window_ = new PreviewWindow(host_.home, window());
    ui::PlaceWindow(*preview_window_);
  }
  preview_window_->SetArticle(result.article);
  preview_window_->showNormal();
  preview_window_->raise();
  preview_window_->activateWindow();
  // A stopped preview still shows its partial article, and says that it was stopped.
  QString status = result.stopped ? QStringLiteral("预览被停止") : QStringLiteral("预览完成！");
  if (const std::string runaway = RunawayText(result.runaway); !runaway.empty()) {
    status += QStringLiteral("；") + Q(runaway);
  }
  SetStatus(status);
  if (host_.copy_preview && host_.copy_preview()) {
    QApplication::clipboard()->setText(preview_window_->Text());
  }
  emit PreviewFinished();
}

void GenerationPanel::OnChoosePath() {
  if (to_directory_->isChecked()) {
    const QString folder =
        ui::Dialogs::ChooseFolder(this, QStringLiteral("选择一个保存文章的目录："));
    if (!folder.isEmpty()) path_->setText(QDir::toNativeSeparators(folder) + QDir::separator());
    return;
  }
  // The filter of the target comes first, so that it is the one preselected.
  QStringList filters = {QStringLiteral("Access数据库(*.mdb)"), QStringLiteral("文本文件(*.txt)"),
                         QStringLiteral("全部文件(*)")};
  if (to_file_->isChecked()) filters.move(1, 0);
  if (to_site_group_->isChecked()) filters.move(2, 0);
  const QString file = ui::Dialogs::SaveFile(this, QStringLiteral("选择要生成到的文件"), {},
                                             filters.join(QStringLiteral(";;")));
  if (!file.isEmpty()) path_->setText(QDir::toNativeSeparators(file));
}

void GenerationPanel::SetStatus(const QString& text) {
  last_status_ = text;
  if (!host_.set_status) return;
  // The references no active library holds stay in sight for the whole run.
  if (run_notice_.isEmpty()) {
    host_.set_status(text);
  } else {
    host_.set_status(text.isEmpty() ? run_notice_ : text + QStringLiteral("；") + run_notice_);
  }
}

namespace {

// What "×" never empties (see EmptyFolder): the homes and the program's data folders.
KeptFolders KeptFoldersOf(const std::filesystem::path& home) {
  const std::filesystem::path program = PathFromUtf8(S(QCoreApplication::applicationDirPath()));
  const std::filesystem::path templates = StoreDirectory(TemplateStoreDefinition(), home);
  KeptFolders kept;
  kept.homes = {PathFromUtf8(S(QDir::homePath())), home, program};
  kept.data_folders = {templates.parent_path(),  // "程序数据"
                       templates,
                       StoreDirectory(ElementStoreDefinition(), home),
                       home / PathFromUtf8("模板编辑器"),
                       home / PathFromUtf8(kHelpFolder),
                       home / PathFromUtf8("词组交叉组合器"),
                       home / PathFromUtf8(kCompanionFolder),
                       program / PathFromUtf8(kCompanionFolder)};
  return kept;
}

}  // namespace

void GenerationPanel::OnClearDirectory() {
  const std::filesystem::path directory =
      PathFromUtf8(NativePathText(S(path_->text()), S(QDir::homePath())));
  // The folder is named: the box may hold a path other than the one the user has in mind.
  if (ui::Dialogs::Ask(this,
                       QStringLiteral("您确定要删除当前目录下的全部文件和子目录吗？\n\n") +
                           Q(PathToUtf8(directory)),
                       {}, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  host_.set_status(QStringLiteral("正在删除目录下的文件和子目录.."));
  // Only an existing directory is emptied, never the home folder, one above it or a root:
  // "C:\\" stands for the home folder here, and emptying it would lose every file of the user.
  // Nor the program's home or its data: the libraries and the settings would be gone, and
  // the next new template would fail without a word.
  if (EmptyFolder(directory, KeptFoldersOf(host_.home))) {
    host_.set_status(QStringLiteral("已删除完毕！"));
  } else {
    host_.set_status(QStringLiteral("删除目录失败！"));
    ui::Dialogs::Inform(this, QStringLiteral("删除目录失败！"));
  }
}

void GenerationPanel::ToggleTitleWindow() {
  if (title_window_->isVisible()) {
    title_window_->hide();
    SaveSettings();
    UpdateTitleButton();
    emit TitleSettingsClosed();
    return;
  } else {
    if (!title_window_placed_) {
      // Placed when first shown, beside the main window as it stands then.
      title_window_placed_ = true;
      ui::PlaceWindow(*title_window_);
    }
    title_window_->show();
    title_window_->raise();
  }
  UpdateTitleButton();
}

void GenerationPanel::UpdateTitleButton() {
  title_button_->setText(title_window_->isVisible() ? QStringLiteral("↓关闭设置面板并保存")
                                                    : QStringLiteral("↑显示标题设置面板"));
}

}  // namespace brenvo
