#include "workbench/element_settings_tabs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/number_text.h"
#include "ui/widgets.h"
#include "workbench/workbench_rules.h"

namespace brenvo {

using ui::Q;
using ui::S;

namespace {

QCheckBox* Check(const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption));
  box->setObjectName(QString::fromUtf8(name));
  return box;
}

QLineEdit* Edit(const char* name, const char* text, int width) {
  auto* edit = new QLineEdit(QString::fromUtf8(text));
  edit->setObjectName(QString::fromUtf8(name));
  edit->setFixedWidth(width);
  return edit;
}

QComboBox* Combo(const char* name, std::initializer_list<const char*> items) {
  auto* combo = new QComboBox;
  combo->setObjectName(QString::fromUtf8(name));
  for (const char* item : items) combo->addItem(QString::fromUtf8(item));
  return combo;
}

QLabel* Label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  for (QWidget* widget : widgets) row->addWidget(widget);
  row->addStretch(1);
  return row;
}

QWidget* Page(std::initializer_list<QHBoxLayout*> rows) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);
  for (QHBoxLayout* row : rows) layout->addLayout(row);
  layout->addStretch(1);
  return page;
}

void SetFlag(QCheckBox* box, const std::string& text) { box->setChecked(SettingFlag(text)); }

void SetIndex(QComboBox* combo, std::int64_t index) {
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? static_cast<int>(index) : 0);
}

std::string Flag(const QCheckBox* box) { return std::string(FlagText(box->isChecked())); }
std::string Index(const QComboBox* combo) { return std::to_string(combo->currentIndex()); }

}  // namespace

ElementSettingsTabs::ElementSettingsTabs(QWidget* parent) : QTabWidget(parent) {
  setObjectName(QStringLiteral("选择夹元素"));
  addTab(BuildContentBlocksTab(), KindText(ElementKind::kContentBlocks));
  addTab(BuildRandomHanziTab(), KindText(ElementKind::kRandomHanzi));
  addTab(BuildRandomAlnumTab(), KindText(ElementKind::kRandomAlphanumeric));
  addTab(BuildRandomNumberTab(), KindText(ElementKind::kRandomNumber));
  addTab(BuildDateTimeTab(), KindText(ElementKind::kDateTime));
  setTabToolTip(0, QStringLiteral("以指定分块符将元素内容分成多块，然后按设定调用某块"));
  setTabToolTip(1, QStringLiteral("调用随机的汉字，右击将预览参数效果"));
  setTabToolTip(2, QStringLiteral("调用随机的数字字母，右击将预览参数效果"));
  setTabToolTip(3, QStringLiteral("调用随机的数值、金额，右击将预览参数效果"));
  setTabToolTip(4, QStringLiteral("当前或随机时间，右击将预览参数效果"));
  WatchForEdits();
}

QString ElementSettingsTabs::KindText(ElementKind kind) {
  switch (kind) {
    case ElementKind::kContentBlocks:
      return QStringLiteral("内容分块");
    case ElementKind::kRandomHanzi:
      return QStringLiteral("随机汉字");
    case ElementKind::kRandomAlphanumeric:
      return QStringLiteral("随机数字字母");
    case ElementKind::kRandomNumber:
      return QStringLiteral("随机数值");
    case ElementKind::kDateTime:
      return QStringLiteral("当前或随机时间");
  }
  return {};
}

QWidget* ElementSettingsTabs::BuildContentBlocksTab() {
  block_separator_ = new QPlainTextEdit(QStringLiteral("\n"));
  block_separator_->setObjectName(QStringLiteral("编辑框元素分块符"));
  block_separator_->setFixedSize(90, 48);
  block_separator_->setToolTip(
      QStringLiteral("将（上面编辑框中）元素内容分成多块文本的符号。然后程序可以按某种顺序或随机的"
                     "方式调用某块文本返回组合"));
  different_blocks_ = Check("选择框调用不同", "重复引用元素调用不同块");
  different_blocks_->setToolTip(
      QStringLiteral("在模板中相同元素可能需要多次引用。是否让多次引用的相同元素，每个都返回不同块"
                     "文本，否则就是全部调用相同的块文本！"));
  split_articles_ = Check("选择框文章分块", "外部文章分块符：");
  split_articles_->setToolTip(QStringLiteral(
      "元素内容被元素分块符分成多块文本，若某块文本正好是一个本地文章文件的路径，调用时将读出该文章"
      "；"
      "勾选本项后，文章内容再按右边的文章分块符分成多块，按‘随机不重复’模式调用其中一块"));
  // The box's hint is shown, not stored: an empty article separator means the element's
  // own block separator, which is what a user who ticks the box without typing one wants.
  article_separator_ = Edit("编辑框文章分块符", "", 170);
  article_separator_->setPlaceholderText(QStringLiteral("将外部文章分成多块的符号"));
  article_separator_->setToolTip(QStringLiteral(
      "将文章内容分成多块文本的符号。然后程序按默认的‘随机不重复’模式调用某块文本返回组合"));
  call_mode_ = Combo("组合框块调用", {"不重复随机", "自然随机", "顺序调用"});
  call_mode_->setToolTip(QStringLiteral(
      "本参数决定了分割好的多块文本如何调用：\n不重复随机：随机调用，每块用过一次之前不会重复；\n"
      "自然随机：每次都随机抽取，可能重复；\n顺序调用：从第一块起依次调用。"));
  block_separator_set_ = Check("选择框元素多分块符", "元素多分块符");
  article_separator_set_ = Check("选择框文章多分块符", "文章多分块符");
  const QString multi_tip = QStringLiteral("具体作用请查看菜单栏‘增强设置-多分块符？’的说明！");
  block_separator_set_->setToolTip(multi_tip);
  article_separator_set_->setToolTip(multi_tip);
  multi_block_ = Check("选择框多块调用", "多块调用");
  multi_block_->setToolTip(
      QStringLiteral("是否连续调用多块文本，然后可以设定一个最小值和最高值来随机获取多块文本，也就"
                     "是获取的块的数量是随机的"));
  min_blocks_ = Edit("编辑框块最小", "3", 44);
  min_blocks_->setToolTip(QStringLiteral("调用块数的最小值"));
  max_blocks_ = Edit("编辑框块最大", "5", 44);
  max_blocks_->setToolTip(QStringLiteral("调用块数的最大值"));
  joiner_ = Edit("编辑框块连接符", "|", 60);
  joiner_->setToolTip(QStringLiteral("调用多块的文本之间的连接符号"));
  sleeps_ = Check("选择框调用完毕休眠", "调用完毕进入休眠");
  hide_content_ = Check("选择框不显示", "不显示元素内容");
  hide_content_->setToolTip(QStringLiteral(
      "当元素内容字数非常多，显示起来会非常卡时，可以选择本项，这样就不会显示内容啦\n"
      "只有在本项去除打勾时，才能编辑和保存元素内容！"));
  return Page(
      {Row({Label("元素内容分块符："), block_separator_, different_blocks_, split_articles_,
            article_separator_, Label("块调用方式："), call_mode_}),
       Row({block_separator_set_, article_separator_set_, multi_block_, min_blocks_, Label("-"),
            max_blocks_, Label("块的连接符："), joiner_, sleeps_, hide_content_})});
}

QWidget* ElementSettingsTabs::BuildRandomHanziTab() {
  hanzi_min_ = Edit("编辑框汉字最小", "8", 60);
  hanzi_max_ = Edit("编辑框汉字最大", "18", 60);
  hanzi_table_ = Combo("组合框汉字字库",
                       {"最常用(500字)", "常用(2500字,含最常用)", "次常用(1000字)", "常用 + 次常用",
                        "姓氏(400字)", "数值(零到十)", "数值(零到十百千万亿)"});
  hanzi_traditional_ = Check("选择框汉字繁体", "到繁体");
  return Page({Row({Label("最小位数："), hanzi_min_, Label("最大位数："), hanzi_max_}),
               Row({hanzi_table_, hanzi_traditional_})});
}

QWidget* ElementSettingsTabs::BuildRandomAlnumTab() {
  alnum_min_ = Edit("编辑框字母最小", "8", 60);
  alnum_max_ = Edit("编辑框字母最大", "18", 60);
  alnum_full_width_ = Check("选择框到全角", "到全角");
  alnum_no_digits_ = Check("选择框不含数字", "数字");
  alnum_no_lower_ = Check("选择框不含小写", "小写字母");
  alnum_no_upper_ = Check("选择框不含大写", "大写字母");
  return Page(
      {Row({Label("最小位数："), alnum_min_, Label("最大位数："), alnum_max_, alnum_full_width_}),
       Row({Label("不参与："), alnum_no_digits_, alnum_no_lower_, alnum_no_upper_})});
}

QWidget* ElementSettingsTabs::BuildRandomNumberTab() {
  number_min_ = Edit("编辑框数值最小", "8", 90);
  number_max_ = Edit("编辑框数值最大", "800", 90);
  number_chinese_ = Check("选择框到汉字", "到汉字");
  number_capital_ = Check("选择框数值繁体", "到繁体");
  number_amount_ = Check("选择框金额体", "金额体");
  return Page({Row({Label("最小值："), number_min_, Label("最大值："), number_max_}),
               Row({number_chinese_, number_capital_, number_amount_})});
}

QWidget* ElementSettingsTabs::BuildDateTimeTab() {
  time_expressions_ = new QPlainTextEdit(QStringLiteral("<年>-<月>-<日> <时>:<分>:<秒>"));
  time_expressions_->setObjectName(QStringLiteral("编辑框时间表达式"));
  time_expressions_->setFixedSize(300, 56);
  time_source_ = Combo("组合框时间类型", {"当前时间", "随机时间"});
  first_year_ = Edit("编辑框年1", "2000", 60);
  last_year_ = Edit("编辑框年2", "2012", 60);
  return Page({Row({Label("表达式："), time_expressions_, Label("类型："), time_source_}),
               Row({Label("年幅度："), first_year_, Label("-"), last_year_})});
}

void ElementSettingsTabs::WatchForEdits() {
  auto edited = [this] {
    if (!filling_) emit SettingsEdited();
  };
  for (QLineEdit* edit : {hanzi_min_, hanzi_max_, alnum_min_, alnum_max_, number_min_, number_max_,
                          first_year_, last_year_}) {
    connect(edit, &QLineEdit::textChanged, this, edited);
  }
  for (QCheckBox* box : {hanzi_traditional_, alnum_full_width_, alnum_no_digits_, alnum_no_lower_,
                         alnum_no_upper_, number_chinese_, number_capital_, number_amount_}) {
    connect(box, &QCheckBox::toggled, this, edited);
  }
  for (QComboBox* combo : {hanzi_table_, time_source_}) {
    connect(combo, &QComboBox::currentIndexChanged, this, edited);
  }
  connect(time_expressions_, &QPlainTextEdit::textChanged, this, edited);
}

void ElementSettingsTabs::Fill(ElementKind kind, const ElementSettings& stored) {
  filling_ = true;
  ElementSettings s = stored;
  s.resize(SettingsLength(kind));
  switch (kind) {
    case ElementKind::kContentBlocks: {
      block_separator_->setPlainText(Q(WithLf(s[0])));
      SetFlag(different_blocks_, s[1]);
      SetFlag(split_articles_, s[2]);
      article_separator_->setText(Q(s[3]));
      // "真" was once written for sequential calls.
      const std::int64_t mode = s[4] == kTrueText ? 2 : LeadingNumber(s[4]);
      SetIndex(call_mode_, mode == 1 || mode == 2 ? mode : 0);
      SetFlag(block_separator_set_, s[5]);
      SetFlag(article_separator_set_, s[6]);
      SetFlag(multi_block_, s[7]);
      min_blocks_->setText(Q(s[8]));
      max_blocks_->setText(Q(s[9]));
      joiner_->setText(Q(s[10]));
      SetFlag(sleeps_, s[11]);
      break;
    }
    case ElementKind::kRandomHanzi:
      hanzi_min_->setText(Q(s[0]));
      SetIndex(hanzi_table_, LeadingNumber(s[1]));
      SetFlag(hanzi_traditional_, s[2]);
      hanzi_max_->setText(Q(s[3]));
      break;
    case ElementKind::kRandomAlphanumeric:
      alnum_min_->setText(Q(s[0]));
      SetFlag(alnum_full_width_, s[1]);
      SetFlag(alnum_no_digits_, s[2]);
      SetFlag(alnum_no_lower_, s[3]);
      SetFlag(alnum_no_upper_, s[4]);
      alnum_max_->setText(Q(s[5]));
      break;
    case ElementKind::kRandomNumber:
      number_min_->setText(Q(s[0]));
      number_max_->setText(Q(s[1]));
      SetFlag(number_chinese_, s[2]);
      SetFlag(number_capital_, s[3]);
      SetFlag(number_amount_, s[4]);
      break;
    case ElementKind::kDateTime:
      time_expressions_->setPlainText(Q(WithLf(s[0])));
      SetIndex(time_source_, LeadingNumber(s[1]));
      first_year_->setText(Q(s[2]));
      last_year_->setText(Q(s[3]));
      break;
  }
  setCurrentIndex(static_cast<int>(kind));
  filling_ = false;
}

ElementSettings ElementSettingsTabs::Settings() const {
  switch (Kind()) {
    case ElementKind::kContentBlocks:
      return {WithCrLf(S(block_separator_->toPlainText())),
              Flag(different_blocks_),
              Flag(split_articles_),
              S(article_separator_->text()),
              Index(call_mode_),
              Flag(block_separator_set_),
              Flag(article_separator_set_),
              Flag(multi_block_),
              S(min_blocks_->text()),
              S(max_blocks_->text()),
              S(joiner_->text()),
              Flag(sleeps_)};
    case ElementKind::kRandomHanzi:
      return {S(hanzi_min_->text()), Index(hanzi_table_), Flag(hanzi_traditional_),
              S(hanzi_max_->text())};
    case ElementKind::kRandomAlphanumeric:
      return {S(alnum_min_->text()), Flag(alnum_full_width_), Flag(alnum_no_digits_),
              Flag(alnum_no_lower_), Flag(alnum_no_upper_),   S(alnum_max_->text())};
    case ElementKind::kRandomNumber:
      return {S(number_min_->text()), S(number_max_->text()), Flag(number_chinese_),
              Flag(number_capital_), Flag(number_amount_)};
    case ElementKind::kDateTime:
      return {WithCrLf(S(time_expressions_->toPlainText())), Index(time_source_),
              S(first_year_->text()), S(last_year_->text())};
  }
  return {};
}

}  // namespace brenvo
