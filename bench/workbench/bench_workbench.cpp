// scripts/bench workbench: the main window, offscreen, on a home whose first element library
// holds 100,000 elements (and one element of 5 MB content). Measured: (a) start-up up to
// filled trees, against filling a bare QTreeWidget with the same 100,000 names one by one;
// (b) selecting the 5 MB element, against QPlainTextEdit::setPlainText of the same text.
// Best of three runs each, in CPU time of the window thread.
//
// "bench_workbench --demo-home DIR" writes a small home with a few libraries instead, for
// screenshots.

#include <time.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "composition/element.h"
#include "core/file_io.h"
#include "core/random.h"
#include "core/utf8.h"
#include "library/library_stores.h"
#include "settings/settings_store.h"
#include "ui/dialogs.h"
#include "workbench/workbench_window.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
// The window thread's CPU time: the machine is shared, and wall time would count the other
// processes' turns.
struct Clock {
  using time_point = double;
  // Turns the thread's CPU time into milliseconds: 2 s and 500,000 ns give 2000 + 0.5 = 2000.5.
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
};

// Run exits with status 1 unless the first library in the tree shows exactly this many children.
constexpr int kElements = 100000;
// A byte target, not an exact size: BigContent adds whole lines of 30 characters and CR LF until
// it is reached, so the text can pass it by less than one line.
constexpr std::size_t kBigContent = 5 * 1024 * 1024;

double MillisecondsSince(double start) { return Clock::now() - start; }

// Appends count code points, each 0x4E00 plus a draw below 0x51A6, as UTF-8; every name and
// content of the big library comes from here.
std::string Hanzi(Random& random, std::int64_t count) {
  std::string text;
  for (std::int64_t c = 0; c < count; ++c) {
    AppendUtf8(text, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
  }
  return text;
}

std::string BigContent(Random& random) {
  std::string text;
  text.reserve(kBigContent + 64);
  while (text.size() < kBigContent) {
    text += Hanzi(random, 30);
    text += "\r\n";
  }
  return text;
}

// Outputs names in the order the records are added, and big as the large content; Run reuses both
// for the bare tree and editor baselines and for the expected text length.
void WriteBigHome(const fs::path& home, std::vector<std::string>& names, std::string& big) {
  // Clearing the home first means the library holds only the records written here, which the child
  // count check in Run relies on, and seed 7 below makes every run write the same texts.
  fs::remove_all(home);
  fs::create_directories(home);
  LibraryStore store;
  PrepareStore(store, ElementStoreDefinition(), home);
  store.OpenLibrary("元素库1");
  store.BeginBatch();
  Random random(7);
  big = BigContent(random);
  // Added first because Run treats child 0 of the library as the large element and child 1 as a
  // small one.
  LibraryRecord first{"大元素", big, 0, ""};
  AddElementRecord(store, "元素库1", first);
  names.push_back(first.name);
  for (int i = 1; i < kElements; ++i) {
    LibraryRecord record{Hanzi(random, random.IntBetween(2, 6)), Hanzi(random, 20), 0, ""};
    AddElementRecord(store, "元素库1", record);
    names.push_back(record.name);
  }
  store.CommitBatch();
  // The first start would open the help window; this is not a first start.
  SettingsStore settings;
  settings.Open(home / PathFromUtf8(kVarimondSettingsFile));
  settings.SelectSection("主界面.尺寸");
  settings.WriteBool("已启动帮助", true);
}

// Unlike WriteBigHome it does not clear the folder; the two templates use 【】 placeholders that
// name the elements added below, apart from 正文.
void WriteDemoHome(const fs::path& home) {
  fs::create_directories(home);
  SettingsStore settings;
  settings.Open(home / PathFromUtf8(kVarimondSettingsFile));
  settings.SelectSection("主界面.尺寸");
  settings.WriteBool("已启动帮助", true);
  LibraryStore templates;
  PrepareStore(templates, TemplateStoreDefinition(), home);
  AddTemplateRecord(templates, "模板库1", "产品介绍",
                    "<h2>【产品名】</h2>\r\n<p>【开头】，【产品名】的价格只要【价格】元。</p>\r\n"
                    "<p>发布时间：【时间】，编号【编号】。</p>");
  AddTemplateRecord(templates, "模板库1", "新闻稿", "【开头】\r\n\r\n【正文】");
  LibraryStore elements;
  PrepareStore(elements, ElementStoreDefinition(), home);
  const std::string sep(kSettingsSeparator);
  AddElementRecord(elements, "元素库1",
                   {"开头", "今天天气很好\r\n大家都在谈论它\r\n最近很受欢迎", 0,
                    "\r\n" + sep + "真" + sep + "假" + sep + "" + sep + "0" + sep + "假" + sep +
                        "假" + sep + "假" + sep + "3" + sep + "5" + sep + "|" + sep + "假"});
  AddElementRecord(elements, "元素库1", {"产品名", "", 1, "2┊?┊0┊?┊假┊?┊4"});
  AddElementRecord(elements, "元素库1", {"编号", "", 2, "8┊?┊假┊?┊假┊?┊假┊?┊假┊?┊12"});
  AddElementRecord(elements, "元素库1", {"价格", "", 3, "100┊?┊999┊?┊假┊?┊假┊?┊假"});
  AddElementRecord(elements, "元素库1",
                   {"时间", "", 4, "<年>-<月>-<日> <时>:<分>:<秒>┊?┊1┊?┊2010┊?┊2024"});
}

// Starting from 1e300 lets the first run's time always replace it; the result is the smallest of
// three calls.
template <typename F>
double BestOfThree(F run) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) best = std::min(best, run());
  return best;
}

// Every measure builds fresh objects in each run and keeps the fastest; the printed ratios divide
// the baseline by the workbench, so a ratio above 1 means the workbench used less CPU time.
int Run(const fs::path& work) {
  const fs::path home = work / "home";
  std::vector<std::string> names;
  std::string big;
  std::printf("writing a library of %d elements...\n", kElements);
  WriteBigHome(home, names, big);
  ui::Dialogs::AnswerForUser(true);

  // Written from inside the first lambda, with 0 meaning no run has finished yet.
  double select_ms = 0;
  double whole_ms = 0;
  const double fill_ms = BestOfThree([&] {
    SettingsStore settings;
    settings.Open(home / PathFromUtf8(kVarimondSettingsFile));
    LibraryStore templates, elements;
    Workbench::Services services;
    services.settings = &settings;
    services.templates = &templates;
    services.elements = &elements;
    services.home = home;
    // Built before the clock starts, so construction is not timed; the timed span is StartUp, show
    // and one pass of the event loop.
    Workbench window(services);
    const auto start = Clock::now();
    window.StartUp();
    window.show();
    QCoreApplication::processEvents();
    const double ms = MillisecondsSince(start);
    // Finds the tree by its object name; a wrong child count ends the program before any time is
    // printed.
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("元素树"));
    QTreeWidgetItem* library = tree->topLevelItem(0);
    if (library->childCount() != kElements) {
      std::fprintf(stderr, "tree holds %d elements\n", library->childCount());
      std::exit(1);
    }
    // Selecting the big element, after a small one so that the selection changes.
    tree->setCurrentItem(library->child(1));
    QCoreApplication::processEvents();
    const auto select_start = Clock::now();
    tree->setCurrentItem(library->child(0));
    QCoreApplication::processEvents();
    const double selected = MillisecondsSince(select_start);
    select_ms = select_ms == 0 ? selected : std::min(select_ms, selected);
    // The rest of the content follows in pieces while the window stays responsive.
    auto* content = window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框元素内容"));
    // The target length drops every CR, since the loop compares with the editor's text, which is
    // expected without them; a 30-character line with CR LF counts 31.
    const qsizetype expected = QString::fromStdString(big).remove(QLatin1Char('\r')).size();
    while (content->toPlainText().size() < expected) {
      // Each pass waits at most 5 ms for more events, so the loop ends soon after the last piece
      // arrives; whole_ms includes these passes.
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    const double whole = MillisecondsSince(select_start);
    whole_ms = whole_ms == 0 ? whole : std::min(whole_ms, whole);
    // Only the start-up time is returned; both selection times leave through the captured
    // variables.
    return ms;
  });

  const double bare_fill_ms = BestOfThree([&] {
    QTreeWidget tree;
    tree.show();
    const auto start = Clock::now();
    // The tree owns each item once added and deletes them all when it goes out of scope.
    auto* library = new QTreeWidgetItem(QStringList{QStringLiteral("元素库1")});
    tree.addTopLevelItem(library);
    for (const std::string& name : names) {
      library->addChild(new QTreeWidgetItem(QStringList{QString::fromStdString(name)}));
    }
    QCoreApplication::processEvents();
    return MillisecondsSince(start);
  });
  const double bare_select_ms = BestOfThree([&] {
    QPlainTextEdit edit;
    edit.show();
    // Showing the empty editor happens before the clock starts, so only setPlainText and its event
    // pass are timed.
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    edit.setPlainText(QString::fromStdString(big));
    QCoreApplication::processEvents();
    return MillisecondsSince(start);
  });

  std::printf("select a 5 MB element, whole content shown: %.1f ms\n", whole_ms);
  std::printf(
      "select a 5 MB element: %.1f ms vs QPlainTextEdit::setPlainText: %.1f ms ratio %.2f\n",
      select_ms, bare_select_ms, bare_select_ms / select_ms);
  std::printf("workbench: %.1f ms vs bare QTreeWidget: %.1f ms ratio %.2f\n", fill_ms, bare_fill_ms,
              bare_fill_ms / fill_ms);
  fs::remove_all(home);
  return 0;
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  // Set before QApplication is built, because Qt picks the platform then; a value the caller
  // already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The demo home needs exactly two arguments after the program name; otherwise argv[1], if given,
  // is the folder under which the home is written and later removed.
  if (argc == 3 && std::string(argv[1]) == "--demo-home") {
    brenvo::WriteDemoHome(brenvo::PathFromUtf8(argv[2]));
    return 0;
  }
  const std::filesystem::path work =
      argc > 1 ? brenvo::PathFromUtf8(argv[1]) : std::filesystem::temp_directory_path();
  return brenvo::Run(work);
}
