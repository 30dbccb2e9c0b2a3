/*
 * Builds the tool menus from one fixed table and opens the tools chosen from them. Entries are
 * grouped by menu. AddMenus starts a new menu whenever an entry's menu caption differs from the
 * one before, so entries of one menu must stay adjacent. Open prefers an installed companion
 * program over the tool's own window, and otherwise creates the window once. It keeps that window
 * in a map keyed by caption and brings it forward on later opens. QPointer entries turn null when
 * a window is destroyed, which makes the next Open build it anew.
 */
#include "workbench/tool_catalogue.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <array>

#include "article_tools/ui/article_processor_window.h"
#include "article_tools/ui/file_viewer_window.h"
#include "article_tools/ui/pinyin_window.h"
#include "article_tools/ui/regex_debug_window.h"
#include "article_tools/ui/script_window.h"
#include "article_tools/ui/string_inserter_window.h"
#include "collectors/ui/article_windows.h"
#include "collectors/ui/search_windows.h"
#include "core/file_io.h"
#include "encoding_converter/ui/builtin_converter_window.h"
#include "text_tools/ui/text_tool_windows.h"
#include "language_tools/ui/language_tool_windows.h"
#include "exchange/ui/import_export_window.h"
#include "exchange/ui/word_list_window.h"
#include "ui/widgets.h"
#include "web/ui/fetch_windows.h"
#include "web/ui/url_tool_windows.h"
#include "workbench/workbench_rules.h"

namespace brenvo {
namespace {

constexpr std::string_view kTextTools = "替换|筛选|组合|工具(&T)";
constexpr std::string_view kWebTools = "网络工具(&W)";
constexpr std::string_view kChineseTools = "中文工具(&H)";
constexpr std::string_view kConverters = "转换工具(&Z)";
constexpr std::string_view kGeneralTools = "综合工具(&O)";

// FindTool and the window map both key on the caption, so captions must be unique, leading spaces
// included. An entry with no factory and no companion, like "更多有待添加..", gives a disabled item.
const std::array kCatalogue = {
    ToolEntry{kTextTools, "文章自动处理器", {}, &MakeToolWindow<ArticleProcessorWindow>},
    ToolEntry{kTextTools, "词组交叉组合器", {}, &MakeToolWindow<CrossCombinerWindow>},
    ToolEntry{kTextTools, "词组随机合并器", {}, &MakeToolWindow<RandomMergerWindow>},
    ToolEntry{kTextTools, "文本内容替换器", {}, &MakeToolWindow<TextReplacerWindow>},
    ToolEntry{kTextTools, "正则调试执行器", "rexolo", &MakeToolWindow<RegexDebugWindow>},
    ToolEntry{kTextTools, "列表文本合并器", {}, &MakeToolWindow<ListMergerWindow>},
    ToolEntry{kTextTools, "词组对应替换器", {}, &MakeToolWindow<PhrasePairWindow>},
    ToolEntry{kTextTools, "随机字串插入器", {}, &MakeToolWindow<StringInserterWindow>},
    ToolEntry{kTextTools, "序列文本生成器", {}, &MakeToolWindow<SequenceWindow>},
    ToolEntry{kTextTools, "随机时间生成器", {}, &MakeToolWindow<RandomTimeWindow>},
    ToolEntry{kTextTools, "包含词语筛选器", {}, &MakeToolWindow<FilterWindow>},
    ToolEntry{kTextTools, "文本内容截取器", {}, &MakeToolWindow<ExtractorWindow>},
    ToolEntry{kWebTools, "长尾词语采集器", {}, &MakeToolWindow<LongTailWindow>},
    ToolEntry{kWebTools, "定向文章采集器", {}, &MakeToolWindow<ArticleCollectorWindow>},
    ToolEntry{kWebTools, "网页代码查看器", {}, &MakeToolWindow<PageSourceWindow>},
    ToolEntry{kWebTools, "百度百科获取器", {}, &MakeToolWindow<EncyclopediaWindow>},
    ToolEntry{kWebTools, "百度标题采集器", {}, &MakeToolWindow<TitleCollectorWindow>},
    ToolEntry{kWebTools, "百度描述采集器", {}, &MakeToolWindow<DescriptionCollectorWindow>},
    ToolEntry{kWebTools, "缩短网址生成器", {}, &MakeToolWindow<ShortUrlWindow>},
    ToolEntry{kWebTools, "POST调试发送器", {}, &MakeToolWindow<PostSenderWindow>},
    ToolEntry{kWebTools, "网页标题读取器", {}, &MakeToolWindow<TitleReaderWindow>},
    ToolEntry{kChineseTools, "中文词库查询器", {}, &MakeToolWindow<WordLibraryWindow>},
    ToolEntry{kChineseTools, "汉语字典查询器", {}, &MakeToolWindow<CharacterDictionaryWindow>},
    ToolEntry{kChineseTools, "作文素材采集器", {}, &MakeToolWindow<EssayCollectorWindow>},
    ToolEntry{kChineseTools, "更多有待添加..", {}, nullptr},
    ToolEntry{kConverters, "URL 编码转换器", {}, &MakeToolWindow<UrlCodecWindow>},
    ToolEntry{kConverters, "URL 参数比较器", {}, &MakeToolWindow<UrlCompareWindow>},
    ToolEntry{kConverters, "URL 网址加密器", {}, &MakeToolWindow<UrlObfuscatorWindow>},
    ToolEntry{kConverters, "繁简汉字互转器", "mutacod", &MakeToolWindow<ScriptWindow>},
    ToolEntry{kConverters, "文件编码转换器", "mutacod", &MakeToolWindow<BuiltinConverterWindow>},
    ToolEntry{kConverters, "汉字拼音转换器", {}, &MakeToolWindow<PinyinWindow>},
    ToolEntry{kGeneralTools, "导入导出管理器", {}, &MakeToolWindow<ImportExportWindow>},
    ToolEntry{kGeneralTools, "    TXT词库导入器", {}, &MakeToolWindow<WordListWindow>},
    ToolEntry{kGeneralTools, "文件内容查看器", {}, &MakeToolWindow<FileViewerWindow>},
    ToolEntry{kGeneralTools, "文本数量统计器", {}, &MakeToolWindow<CounterWindow>},
};

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const ToolEntry> ToolCatalogue() { return kCatalogue; }

// A linear search that returns the first entry with an equal caption, or null for an unknown
// caption.
const ToolEntry* FindTool(std::string_view caption) {
  for (const ToolEntry& entry : kCatalogue) {
    if (entry.caption == caption) return &entry;
  }
  return nullptr;
}

// showNormal is called only for a minimised window, so a maximised window keeps its state. Raising
// and activating come last so the window ends up in front with focus.
void BringForward(QWidget* window) {
  window->show();
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

// owner_ is both the QObject parent, so the launcher goes away with the main window, and the owner
// handed to every tool window's factory.
ToolLauncher::ToolLauncher(ui::ProgramContext context, std::filesystem::path companion_folder,
                           QWidget* owner)
    : QObject(owner),
      context_(std::move(context)),
      companion_folder_(std::move(companion_folder)),
      owner_(owner) {}

void ToolLauncher::AddMenus(QMenuBar* bar) {
  QMenu* menu = nullptr;
  std::string_view menu_caption;
  for (const ToolEntry& entry : kCatalogue) {
    // A null menu marks the first entry. After that, a menu is started only when the caption
    // changes from the previous entry's caption.
    if (menu == nullptr || entry.menu != menu_caption) {
      menu_caption = entry.menu;
      menu = bar->addMenu(ui::Q(entry.menu));
      menu->setObjectName(ui::Q(entry.menu));
    }
    QAction* action = menu->addAction(ui::Q(entry.caption));
    action->setObjectName(ui::Q(entry.caption));
    // The companion is checked once, when the menus are built. An item enabled only by a companion
    // stays enabled if the companion is later removed, and Open then returns null for it.
    const bool installed =
        !entry.companion.empty() && InstalledCompanion(companion_folder_, entry.companion);
    action->setEnabled(installed || entry.factory != nullptr);
    const std::string caption(entry.caption);
    connect(action, &QAction::triggered, this, [this, caption] { Open(caption); });
  }
}

QWidget* ToolLauncher::Open(std::string_view caption) {
  const ToolEntry* entry = FindTool(caption);
  if (entry == nullptr) return nullptr;
  // A found companion is started detached without arguments, and no window is opened, even when
  // the tool also has a factory.
  if (!entry->companion.empty()) {
    if (const auto program = InstalledCompanion(companion_folder_, entry->companion)) {
      QProcess::startDetached(ui::Q(PathToUtf8(*program)), {});
      return nullptr;
    }
  }
  if (entry->factory == nullptr) return nullptr;
  // std::less<> lets the string_view caption be looked up without building a string.
  // insert_or_assign also replaces an entry whose window was destroyed.
  auto it = windows_.find(caption);
  if (it == windows_.end() || it->second.isNull()) {
    it = windows_.insert_or_assign(std::string(caption), entry->factory(context_, owner_)).first;
  }
  BringForward(it->second);
  return it->second;
}

// Null both for a tool never opened and for one whose window was destroyed.
QWidget* ToolLauncher::Window(std::string_view caption) const {
  const auto it = windows_.find(caption);
  return it == windows_.end() ? nullptr : it->second.data();
}

// Only live windows are closed. The map entries stay, and any destroyed window turns its pointer
// null.
void ToolLauncher::CloseAll() {
  for (auto& [caption, window] : windows_) {
    if (window) window->close();
  }
}

}  // namespace brenvo
