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
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "generation/generate_command.h"
#include "generation/output_targets.h"
#include "composition/unresolved_references.h"
#include "core/file_io.h"
#include "settings/settings_store.h"
#include "ui/control_settings.h"
#include "ui/dialogs.h"
#include "ui/window_position.h"
#include "workbench/list_editor.h"
#include "workbench/preview_window.h"

namespace brenvo {

namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string S(const QString& text) { return text.toStdString(); }

// The integer value of a box text: its leading digits (with a sign), 0 when there are none.
std::int64_t IntValue(const QString& text) {
  const std::string s = S(text.trimmed());
  std::int64_t value = 0;
  const char* begin = s.data();
  if (!s.empty() && s[0] == '+') ++begin;
  std::from_chars(begin, s.data() + s.size(), value);
  return value;
}

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromUtf8(name));
  return widget;
}
QLineEdit* Edit(const char* name, const char* text, int width) {
  auto* edit = Named(new QLineEdit(QString::fromUtf8(text)), name);
  if (width > 0) edit->setFixedWidth(width);
  return edit;
}
QCheckBox* Check(const char* name, const char* caption) {
  return Named(new QCheckBox(QString::fromUtf8(caption)), name);
}
QRadioButton* Radio(const char* name, const char* caption) {
  return Named(new QRadioButton(QString::fromUtf8(caption)), name);
}
QPushButton* Button(const char* name, const char* caption) {
  return Named(new QPushButton(QString::fromUtf8(caption)), name);
}

void WriteBox(SettingsStore& store, const char* key, const QLineEdit* box) {
  store.WriteText(key, S(box->text()));
}
void ReadBox(SettingsStore& store, const char* key, QLineEdit* box) {
  box->setText(Q(store.ReadText(key, S(box->text()))));
}
void WriteTag(SettingsStore& store, const char* key, const QPushButton* button) {
  store.WriteText(key, S(button->property("tag").toString()));
}
void ReadTag(SettingsStore& store, const char* key, QPushButton* button) {
  button->setProperty("tag", Q(store.ReadText(key, "")));
}

bool IsSameOrAncestor(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto ai = a.begin();
  auto bi = b.begin();
  for (; ai != a.end(); ++ai, ++bi) {
    if (bi == b.end() || *ai != *bi) return false;
  }
  return true;
}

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
  void Status(std::string_view text) override {
    Post([panel = panel_, text = Q(text)] {
      panel->SetStatus(text);
      if (text == QStringLiteral("开始生成..") && panel->libraries_locked_) {
        panel->libraries_locked_ = false;
        panel->host_.set_libraries_locked(false);
      }
    });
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
  const GenerationSettings defaults;
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);

  path_label_ = Named(new QLabel(QStringLiteral("保存目录：")), "标签保存路径");
  path_ = Edit("编辑框保存路径", "", 0);
  path_->setText(Q(defaults.path));
  auto* choose = Button("按钮选择", "..");
  choose->setFixedWidth(28);
  choose->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* clear_dir = Button("按钮选择1", "×");
  clear_dir->setFixedWidth(28);
  extension_ = Edit("编辑框扩展名", "htm", 50);
  upper_limit_ = Edit("编辑框上限", "100", 70);
  generate_ = Button("按钮生成", "生成");
  preview_ = Button("按钮预览", "预览");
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

  to_directory_ = Radio("单选框不使用", "生成到目录（N 篇文本文件）");
  to_file_ = Radio("单选框单文件", "生成到单个文件（累加）");
  to_access_ = Radio("单选框生成ACC", "生成到 Accsee 数据库");
  to_site_group_ = Radio("单选框递变站群", "生成到递变站群");
  to_directory_->setChecked(true);
  auto* targets = new QButtonGroup(this);
  auto* target_row = new QHBoxLayout;
  for (QRadioButton* r : {to_directory_, to_file_, to_access_, to_site_group_}) {
    targets->addButton(r);
    target_row->addWidget(r);
  }
  target_row->addStretch(1);
  grid->addLayout(target_row, 1, 0);

  subdirectories_ = Check("选择框多目录", "生成到多个子目录");
  directory_count_ = Edit("编辑框目录数", "100", 60);
  auto* subdir_help = Button("按钮多目录说明", "?");
  subdir_help->setFixedWidth(24);
  letters_ = Check("选择框字母递进", "字母递进（默认数字）");
  start_value_ = Edit("编辑框起始值", "1", 50);
  existing_mdb_ = Check("选择框自定MDB", "追加到已有 Access 库");
  several_mdb_ = Check("选择框多库", "生成到多个库");
  title_button_ = Button("按钮2", "设置文章标题..");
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

  const AccessSettings access;
  table_ = Edit("编辑框表名", "", 80);
  table_->setText(Q(access.table));
  title_column_ = Edit("编辑框标题字段", "2", 30);
  content_column_ = Edit("编辑框内容字段", "3", 30);
  random_column_ = Edit("编辑框随机字段", "5", 30);
  description_column_ = Edit("编辑框描述字段", "4", 30);
  custom_column_ = Edit("编辑框自定字段", "5", 30);
  custom_values_ = Edit("编辑框自定内容", "", 120);
  custom_values_->setText(Q(access.custom_values));
  database_list_ = Button("按钮库列表", "库列表..");
  auto* access_help = Button("按钮自定MDB说明", "?");
  access_help->setFixedWidth(24);
  auto* access_row = new QHBoxLayout;
  access_row->addWidget(existing_mdb_);
  access_row->addWidget(access_help);
  access_row->addWidget(new QLabel(QStringLiteral("数据表名：")));
  access_row->addWidget(table_);
  const std::pair<const char*, QLineEdit*> columns[] = {
      {"标题字段：", title_column_}, {"内容字段：", content_column_},
      {"随机字段：", random_column_}, {"描述字段：", description_column_},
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
    if (auto edited = EditList(database_list_->property("tag").toString(),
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
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(NativePathText(
        S(path_->text()), S(QDir::homePath())))));
  });
  connect(clear_dir, &QPushButton::clicked, this, [this] { OnClearDirectory(); });
  connect(subdir_help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Inform(this, QStringLiteral("比如目录数为 10，则将在指定目录下新建 1-10 "
                                             "个子目录，然后在每个子目录下生成指定篇数的文章！"));
  });
  connect(title_button_, &QPushButton::clicked, this, [this] { ToggleTitleWindow(); });
  ApplyRules();
}

GenerationPanel::~GenerationPanel() {
  if (worker_) {
    if (run_) run_->RequestStop();
    worker_->wait();
    delete worker_;
  }
}

void GenerationPanel::BuildTitleWindow() {
  title_window_ = new QWidget(this, Qt::Tool);
  title_window_->setObjectName(QStringLiteral("文章标题设置"));
  title_window_->setWindowTitle(QStringLiteral("文章标题设置"));
  auto* layout = new QVBoxLayout(title_window_);

  source_group_ = Named(new QGroupBox(QStringLiteral("㈠ 用什么做标题呢？")), "图片框做标题");
  auto* source = new QGridLayout(source_group_);
  first_line_ = Radio("单选框文章首行", "文章首行");
  random_sentence_ = Radio("单选框随机一句", "随机提取");
  first_line_->setChecked(true);
  remove_first_line_ = Check("选择框去掉", "去掉首行");
  clean_symbols_ = Check("选择框清除符号", "清除标题中的非文字符号");
  position_insert_ = Check("选择框位置插入", "标题随机位置插词");
  position_phrases_ = Button("按钮位置词组", "词组..");
  insert_into_article_ = Check("选择框插入到文章", "该词同时插入到文章");
  decoration_ = Edit("编辑框词组合", "<b>?</b>", 90);
  insertions_min_ = Edit("编辑框次数1", "2", 36);
  insertions_max_ = Edit("编辑框次数2", "4", 36);
  side_insert_ = Check("选择框左右插入", "左右两边插入词");
  left_phrases_ = Button("按钮左边词组", "左边词组..");
  right_phrases_ = Button("按钮右边词组", "右边词组..");
  one_side_ = Check("选择框随机左右", "左或右随机其一");
  source->addWidget(first_line_, 0, 0);
  source->addWidget(remove_first_line_, 0, 1);
  source->addWidget(random_sentence_, 0, 2);
  source->addWidget(clean_symbols_, 0, 3, 1, 2);
  source->addWidget(position_insert_, 1, 0);
  source->addWidget(position_phrases_, 1, 1);
  source->addWidget(insert_into_article_, 1, 2);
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
  too_long_ = Check("选择框超出", "检测字数超出");
  too_long_chars_ = Edit("编辑框字数", "200", 50);
  skip_too_long_ = Radio("单选框不生成超出", "跳过该篇生成");
  keep_left_ = Radio("单选框只保留", "截取左边");
  keep_left_->setChecked(true);
  keep_chars_ = Edit("编辑框保留字数", "100", 50);
  minimum_ = Check("选择框最少字数", "限定最少字数");
  minimum_chars_ = Edit("编辑框最少字数", "5", 50);
  random_length_ = Check("选择框标题字数随机", "标题字数随机");
  random_min_ = Edit("编辑框字数最少", "20", 50);
  random_max_ = Edit("编辑框字数最多", "50", 50);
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

  duplicate_group_ =
      Named(new QGroupBox(QStringLiteral("㈢ 标题重复时的处理")), "图片框标题重复");
  auto* duplicates = new QHBoxLayout(duplicate_group_);
  duplicate_skip_ = Radio("单选框不生成重复", "跳过该篇生成");
  duplicate_rename_ = Radio("单选框自动递进改名", "自动递进改名");
  duplicate_overwrite_ = Radio("单选框覆盖旧文件", "覆盖旧文件");
  duplicate_rename_->setChecked(true);
  for (QRadioButton* r : {duplicate_skip_, duplicate_rename_, duplicate_overwrite_}) {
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
  for (QWidget* w : {static_cast<QWidget*>(too_long_chars_),
                     static_cast<QWidget*>(skip_too_long_), static_cast<QWidget*>(keep_left_)}) {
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
  GenerationSettings s;
  s.path = S(path_->text());
  s.extension = S(extension_->text());
  s.upper_limit = IntValue(upper_limit_->text());
  if (to_file_->isChecked()) s.target = OutputKind::kSingleFile;
  if (to_access_->isChecked()) s.target = OutputKind::kAccess;
  if (to_site_group_->isChecked()) s.target = OutputKind::kSiteGroup;
  s.subdirectories = subdirectories_->isChecked();
  s.directory_count = IntValue(directory_count_->text());
  if (duplicate_skip_->isChecked()) s.duplicates = DuplicateRule::kSkip;
  if (duplicate_overwrite_->isChecked()) s.duplicates = DuplicateRule::kOverwrite;
  if (duplicate_rename_->isChecked()) s.duplicates = DuplicateRule::kRename;
  s.site_group.letters = letters_->isChecked();
  s.site_group.start_value = IntValue(start_value_->text());
  AccessSettings& a = s.access;
  a.existing_database = existing_mdb_->isChecked();
  a.table = S(table_->text());
  a.title_column = IntValue(title_column_->text());
  a.content_column = IntValue(content_column_->text());
  a.random_column = IntValue(random_column_->text());
  a.description_column = IntValue(description_column_->text());
  a.custom_column = IntValue(custom_column_->text());
  a.custom_values = S(custom_values_->text());
  a.several_databases = several_mdb_->isChecked();
  a.database_list = S(database_list_->property("tag").toString());

  TitleSettings& t = s.title;
  t.source = first_line_->isChecked() ? TitleSource::kFirstLine : TitleSource::kRandomSentence;
  t.remove_first_line = remove_first_line_->isChecked();
  t.clean_symbols = clean_symbols_->isChecked();
  t.insert_at_position = position_insert_->isChecked();
  t.position_phrases = S(position_phrases_->property("tag").toString());
  t.insert_into_article = insert_into_article_->isChecked();
  t.decoration = S(decoration_->text());
  t.article_insertions_min = IntValue(insertions_min_->text());
  t.article_insertions_max = IntValue(insertions_max_->text());
  t.side_phrases = side_insert_->isChecked();
  t.left_phrases = S(left_phrases_->property("tag").toString());
  t.right_phrases = S(right_phrases_->property("tag").toString());
  t.one_side_only = one_side_->isChecked();
  t.check_too_long = too_long_->isChecked();
  t.too_long_chars = IntValue(too_long_chars_->text());
  t.skip_too_long = skip_too_long_->isChecked();
  t.keep_chars = IntValue(keep_chars_->text());
  t.check_minimum = minimum_->isChecked();
  t.minimum_chars = IntValue(minimum_chars_->text());
  t.random_length = random_length_->isChecked();
  t.random_length_min = IntValue(random_min_->text());
  t.random_length_max = IntValue(random_max_->text());
  return s;
}

void GenerationPanel::SaveSettings() { ExchangeSettings(true); }

void GenerationPanel::RestoreSettings() {
  ExchangeSettings(false);
  ApplyRules();
}

// Saving and restoring walk the same list of controls, section by section in the order of
// the settings file, so that a key is read under the name it was written under.
void GenerationPanel::ExchangeSettings(bool save) {
  SettingsStore& store = settings_;
  auto box = [&](const char* key, QLineEdit* b) {
    if (save) {
      WriteBox(store, key, b);
    } else {
      ReadBox(store, key, b);
    }
  };
  auto tag = [&](const char* key, QPushButton* b) {
    if (save) {
      WriteTag(store, key, b);
    } else {
      ReadTag(store, key, b);
    }
  };
  auto check = [&](QCheckBox* c) {
    if (save) {
      SaveCheckBox(store, *c);
    } else {
      RestoreCheckBox(store, *c);
    }
  };
  // Two choices stored as one: `other` is on exactly when `saved` is off.
  auto either = [&](QRadioButton* saved, QRadioButton* other) {
    if (save) {
      SaveRadioButton(store, *saved);
    } else {
      other->setChecked(!RestoreRadioButton(store, *saved));
    }
  };
  // A group stored button by button; restoring goes in its own order (the last "真" wins).
  auto group = [&](std::initializer_list<QRadioButton*> save_order,
                   std::initializer_list<QRadioButton*> restore_order) {
    for (QRadioButton* r : save ? save_order : restore_order) {
      if (save) {
        SaveRadioButton(store, *r);
      } else {
        RestoreRadioButton(store, *r);
      }
    }
  };

  store.SelectSection("生成面板");
  box("保存目录", path_);
  box("生成上限", upper_limit_);
  box("扩展名", extension_);

  store.SelectSection("文章标题_来源");
  either(first_line_, random_sentence_);
  check(remove_first_line_);
  check(clean_symbols_);
  check(position_insert_);
  tag("位置词组", position_phrases_);
  check(insert_into_article_);
  box("词组合", decoration_);
  box("次数1", insertions_min_);
  box("次数2", insertions_max_);
  check(side_insert_);
  tag("左边词组", left_phrases_);
  tag("右边词组", right_phrases_);
  check(one_side_);

  store.SelectSection("文章标题_超出");
  check(too_long_);
  box("字数", too_long_chars_);
  either(skip_too_long_, keep_left_);
  box("截取字数", keep_chars_);
  check(minimum_);
  box("最少字数", minimum_chars_);
  check(random_length_);
  box("字数最少", random_min_);
  box("字数最多", random_max_);

  store.SelectSection("文章标题_重复");
  group({duplicate_skip_, duplicate_rename_, duplicate_overwrite_},
        {duplicate_skip_, duplicate_overwrite_, duplicate_rename_});

  store.SelectSection("文章标题_特殊");
  group({to_directory_, to_access_, to_file_, to_site_group_},
        {to_file_, to_access_, to_site_group_, to_directory_});
  check(letters_);
  check(subdirectories_);
  box("目录数", directory_count_);
  box("起始值", start_value_);
  check(existing_mdb_);
  box("表名", table_);
  box("标题字段", title_column_);
  box("内容字段", content_column_);
  box("随机字段", random_column_);
  box("描述字段", description_column_);
  box("自定字段", custom_column_);
  box("自定内容", custom_values_);
  check(several_mdb_);
  tag("库列表", database_list_);
}

bool GenerationPanel::IsRunning() const { return worker_ != nullptr; }

void GenerationPanel::StopAndWait() {
  if (!worker_) return;
  if (run_) run_->RequestStop();
  stop_.Set();
  // The worker's last report is queued to this thread and finishes the run afterwards.
  worker_->wait();
}

void GenerationPanel::OnGenerateClicked() {
  if (generate_->text() != QStringLiteral("生成")) {
    generate_->setText(QStringLiteral("稍等"));
    if (run_) run_->RequestStop();
    return;
  }
  if (IsRunning()) {
    ui::Dialogs::Inform(this, QStringLiteral("请等待上一个执行动作完成再生成！"));
    return;
  }
  GenerationRequest request;
  request.settings = Snapshot();
  request.user_home = S(QDir::homePath());
  run_notice_.clear();
  generate_->setText(QStringLiteral("停止"));
  std::optional<RunSources> sources = host_.sources ? host_.sources() : std::nullopt;
  if (!sources) {
    RunResult failed;
    failed.status_text = "错误";
    Finish(failed);
    return;
  }
  request.templates = std::move(sources->templates);
  request.libraries = std::move(sources->libraries);
  request.switches = sources->switches;
  libraries_locked_ = true;
  if (host_.set_libraries_locked) host_.set_libraries_locked(true);
  stop_.Clear();
  run_ = std::make_unique<GenerationRun>(generator_, stop_);
  auto observer = std::make_shared<Observer>(this);
  auto keep = std::make_shared<std::vector<std::shared_ptr<const void>>>(std::move(sources->keep));
  worker_ = QThread::create([this, request = std::move(request), observer, keep] {
    const RunResult result = run_->Run(request, *observer);
    QMetaObject::invokeMethod(this, [this, result] { Finish(result); }, Qt::QueuedConnection);
  });
  worker_->start();
}

void GenerationPanel::Finish(const RunResult& result) {
  if (worker_) {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
  }
  run_.reset();
  if (libraries_locked_) {
    libraries_locked_ = false;
    if (host_.set_libraries_locked) host_.set_libraries_locked(false);
  }
  generate_->setText(QStringLiteral("生成"));
  preview_->setText(QStringLiteral("预览"));
  QApplication::beep();
  // The counts the command line reports too: what was written, what failed and why (in
  // the status text), what was skipped.
  QString status = Q(result.status_text);
  if (result.skipped > 0) status += QStringLiteral("；跳过 %1 篇").arg(result.skipped);
  SetStatus(status);
  emit RunFinished(result);
}

void GenerationPanel::OnPreviewClicked() {
  if (preview_->text() != QStringLiteral("预览")) {
    preview_->setText(QStringLiteral("稍等"));
    stop_.Set();
    return;
  }
  if (IsRunning()) {
    ui::Dialogs::Inform(this, QStringLiteral("请等待上一个执行动作完成再预览！"));
    return;
  }
  preview_->setText(QStringLiteral("停止"));
  stop_.Clear();
  run_notice_.clear();
  std::optional<RunSources> sources = host_.sources ? host_.sources() : std::nullopt;
  if (!sources) {
    preview_->setText(QStringLiteral("预览"));
    return;
  }
  SetStatus(QStringLiteral("正在初始化..."));
  libraries_locked_ = true;
  if (host_.set_libraries_locked) host_.set_libraries_locked(true);
  auto shared = std::make_shared<RunSources>(std::move(*sources));
  worker_ = QThread::create([this, shared] {
    const PreviewResult result =
        GeneratePreview(shared->templates, shared->libraries, shared->switches, generator_, stop_);
    QMetaObject::invokeMethod(this, [this, result] { FinishPreview(result); },
                              Qt::QueuedConnection);
  });
  worker_->start();
}

void GenerationPanel::FinishPreview(const PreviewResult& result) {
  if (worker_) {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
  }
  if (libraries_locked_) {
    libraries_locked_ = false;
    if (host_.set_libraries_locked) host_.set_libraries_locked(false);
  }
  generate_->setText(QStringLiteral("生成"));
  preview_->setText(QStringLiteral("预览"));
  run_notice_ = Q(UnresolvedReferencesText(result.unresolved));
  if (!result.prepared) {
    SetStatus(stop_.IsSet() ? QStringLiteral("预览被停止") : QString());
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
  std::error_code error;
  // Only an existing directory is emptied: a path naming a file, or nothing, is refused.
  // The home folder, its ancestors and the roots are never emptied: "C:\\" stands for the
  // home folder here, and emptying it would lose every file of the user.
  const auto canonical = std::filesystem::weakly_canonical(directory, error);
  const auto home = std::filesystem::weakly_canonical(PathFromUtf8(S(QDir::homePath())), error);
  bool ok = !directory.empty() && std::filesystem::is_directory(directory, error) &&
            !IsSameOrAncestor(canonical, home) && canonical != canonical.root_path();
  if (ok) {
    std::filesystem::remove_all(directory, error);
    ok = !error && std::filesystem::create_directories(directory, error);
  }
  if (ok) {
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
