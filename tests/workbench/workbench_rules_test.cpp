/*
 * Checks the workbench's pure rules without any widgets. These cover line-break conversion for the
 * editors, names for new items, tree-specific message texts, unsaved-change detection, wrap-around
 * search, the undo list and bulk recovery, panel split sizes, the saved forms of ticked libraries
 * and of the selection, the HTML editor round trip, info texts, the concept help topics and the
 * parameter preview. Most tests loop over a table of literal cases and stream a label with each
 * expectation, so a failure names its case. Nothing is shared between tests except the seeded
 * Random inside the last one.
 */
#include "workbench/workbench_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "composition/element.h"
#include "core/random.h"
#include "core/utf8.h"
#include "workbench/concept_help.h"
#include "workbench/parameter_preview.h"

namespace brenvo {
namespace {

// Both directions are checked on every case: WithCrLf on the input gives the CRLF form, and
// passing that form through WithLf and back through WithCrLf gives the same CRLF text again.
TEST(EditorTextTest, LineBreaksBecomeCrLfAndBack) {
  struct Case {
    std::string in, crlf;
  };
  // The cases cover an existing CRLF, which is kept rather than doubled, and a lone CR, which also
  // becomes CRLF. Consecutive breaks and multibyte characters beside a break pass through
  // untouched, so every break kind ends as "\r\n".
  const Case cases[] = {{"", ""},
                        {"a\nb", "a\r\nb"},
                        {"a\r\nb", "a\r\nb"},
                        {"a\rb\n", "a\r\nb\r\n"},
                        {"\n\n", "\r\n\r\n"},
                        {"甲\r\n\r\n乙", "甲\r\n\r\n乙"}};
  for (const Case& c : cases) {
    // Streaming the input labels the failing case; an empty input prints nothing but is still the
    // first row.
    EXPECT_EQ(WithCrLf(c.in), c.crlf) << c.in;
    EXPECT_EQ(WithCrLf(WithLf(c.crlf)), c.crlf) << c.in;
  }
}

// The number appended is the record count plus one, whatever the prefix: 0 records give "模板1" and
// 41 give "元素42".
TEST(NewItemTest, NameCountsEveryRecordOfTheLibrary) {
  EXPECT_EQ(NewItemName("模板", 0), "模板1");
  EXPECT_EQ(NewItemName("元素", 41), "元素42");
}

TEST(TreeTextsTest, ElementTreeReadsElementForTemplate) {
  // With true, every template noun in the text is swapped for the element noun; with false, the
  // text comes back unchanged.
  EXPECT_EQ(ForTree("请先选中一个模板库或模板！", true), "请先选中一个元素库或元素！");
  EXPECT_EQ(ForTree("请先选中一个模板库或模板！", false), "请先选中一个模板库或模板！");
  // The unsaved question for an element names the library and the item in 《》 and ends with a CRLF
  // blank line before the Yes/No/Cancel explanation.
  EXPECT_EQ(UnsavedQuestion(true, "库", "甲"),
            "元素库《库》中的《甲》元素已经修改，是否保存？\r\n\r\n【是】保存，【否】不保存，【取消"
            "】返回该元素");
}

TEST(UnsavedTest, TemplateComparesTheWholeText) {
  // The first argument is the editor text and the second the stored text; a single trailing blank
  // is enough to count as a change.
  EXPECT_FALSE(TemplateChanged("a\r\nb", "a\r\nb"));
  EXPECT_TRUE(TemplateChanged("a\r\nb ", "a\r\nb"));
  // An empty template is stored as one blank, which an empty editor matches.
  EXPECT_FALSE(TemplateChanged(" ", " "));
  // Only a single stored blank is equated with an empty editor: two blanks against an empty editor
  // is a change.
  EXPECT_FALSE(TemplateChanged("", " "));
  EXPECT_TRUE(TemplateChanged("", "  "));
}

TEST(UnsavedTest, ElementComparesSettingsAndVisibleContent) {
  // The default settings string for the content-blocks kind, made by parsing empty text and
  // formatting it again, so it matches what the editor would produce for a new element.
  const std::string settings = FormatSettings(ParseSettings(ElementKind::kContentBlocks, ""));
  const std::string five = "\r\n┊?┊真┊?┊假┊?┊。┊?┊0";  // an older record
  // The editor holds the older five-field record extended by two more fields; it must still
  // compare equal to the stored five-field text.
  const std::string five_padded = five + "┊?┊假┊?┊假";
  struct Case {
    const char* what;
    ElementEditorState editor;
    std::string stored_settings, stored_content;
    bool changed;
  };
  // The editor state is {settings, whether content is compared, whether content is hidden,
  // content}. Cases with hidden content or with no content tab ignore differing content, while any
  // settings difference counts.
  const Case cases[] = {
      {"same", {settings, true, false, "甲"}, settings, "甲", false},
      {"settings differ", {settings, true, false, "甲"}, settings + "x", "甲", true},
      {"content differs", {settings, true, false, "乙"}, settings, "甲", true},
      {"hidden content is not compared", {settings, true, true, "乙"}, settings, "甲", false},
      {"generated kinds have no content",
       {"8┊?┊0┊?┊假┊?┊18", false, false, "预览"},
       "8┊?┊0┊?┊假┊?┊18",
       "",
       false},
      {"older five settings read padded", {five_padded, true, false, "甲"}, five, "甲", false},
      {"padding only with the content tab", {five_padded, false, false, ""}, five, "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ElementChanged(c.editor, c.stored_settings, c.stored_content), c.changed) << c.what;
  }
}

// FindNode gets a node count, an optional selected index, a direction and a match predicate, and
// returns the index of the next match. It starts after the selection and wraps around.
TEST(FindTest, VisitsNodesAfterTheSelectionThenWraps) {
  const std::vector<std::string> nodes = {"库1", "甲", "乙", "库2", "甲乙"};
  auto find = [&](std::optional<std::size_t> selected, FindDirection direction,
                  const std::string& needle) {
    // Trace of the first case: from index 1 going down, "乙" at 2 and "库2" at 3 fail, and "甲乙" at 4
    // contains "甲", so the result is 4.
    return FindNode(nodes.size(), selected, direction,
                    [&](std::size_t i) { return nodes[i].find(needle) != std::string::npos; });
  };
  struct Case {
    std::optional<std::size_t> selected;
    FindDirection direction;
    std::string needle;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {1, FindDirection::kDown, "甲", 4},
      {4, FindDirection::kDown, "甲", 1},  // wraps to the top
      {1, FindDirection::kUp, "甲", 4},    // wraps to the bottom
      {4, FindDirection::kUp, "甲", 1},
      {2, FindDirection::kDown, "库", 3},
      {3, FindDirection::kDown, "库", 0},
      {4, FindDirection::kDown, "甲乙", 4},  // only the selected node: found again
      {0, FindDirection::kDown, "丙", std::nullopt},
      {std::nullopt, FindDirection::kDown, "库", 0},
      {std::nullopt, FindDirection::kUp, "库", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find(c.selected, c.direction, c.needle), c.found)
        << c.needle << (c.direction == FindDirection::kDown ? " down" : " up");
  }
  // With zero nodes the result is nullopt, even though the predicate accepts everything.
  EXPECT_EQ(FindNode(0, std::nullopt, FindDirection::kDown, [](std::size_t) { return true; }),
            std::nullopt);
}

// Only the newest entry decides: once 库2's entry is on top, 库1 cannot undo even though it has an
// entry, until the newest is dropped.
TEST(UndoTest, NewestFirstAndOnlyIntoItsOwnLibrary) {
  UndoList list;
  EXPECT_EQ(CheckUndo(list, "库1"), UndoCheck::kNothingToUndo);
  // Entry fields are library, deletion time, bookmark and name, as RecoveryLine shows below.
  list.Push({"库1", "10:00:00", 11, "甲"});
  list.Push({"库2", "10:00:01", 12, "乙"});
  EXPECT_EQ(CheckUndo(list, "库1"), UndoCheck::kOtherLibrary);
  EXPECT_EQ(CheckUndo(list, "库2"), UndoCheck::kReady);
  EXPECT_EQ(list.Newest().name, "乙");
  list.DropNewest();
  EXPECT_EQ(CheckUndo(list, "库1"), UndoCheck::kReady);
  EXPECT_EQ(RecoveryLine(list.Newest()), "名称：甲  所在库：库1  删除时间：10:00:00");
  // Renaming a library rewrites the library of the stored entries, so undo follows the library
  // under its new name.
  list.RenameLibrary("库1", "新库");
  EXPECT_EQ(CheckUndo(list, "新库"), UndoCheck::kReady);
}

// The entries come newest first (bookmarks 3, 2, 1); RestoreAllEntries walks them from the back,
// so the oldest is restored first. A false return does not stop the walk.
TEST(RecoveryTest, RestoreAllGoesFromOldestToNewest) {
  const std::vector<UndoEntry> entries = {
      {"库", "", 3, "丙"}, {"库", "", 2, "乙"}, {"库", "", 1, "甲"}};
  std::vector<std::string> order;
  RestoreAllEntries(entries, [&](const UndoEntry& e) {
    order.push_back(e.name);
    return e.name != "乙";  // a failure is passed over
  });
  EXPECT_EQ(order, (std::vector<std::string>{"甲", "乙", "丙"}));
}

// The flags line up with the entries, so 丁, 乙 and 甲 are selected and are tried oldest first. 甲
// fails because its library is 旧库. The result keeps the unselected 丙 and the failed 甲, in the
// entries' newest-first order.
TEST(RecoveryTest, RestoreSelectedKeepsTheUnselectedAndTheFailed) {
  const std::vector<UndoEntry> entries = {
      {"库", "", 4, "丁"}, {"库", "", 3, "丙"}, {"库", "", 2, "乙"}, {"旧库", "", 1, "甲"}};
  std::vector<std::string> tried;
  const auto left =
      RestoreSelectedEntries(entries, {true, false, true, true}, [&](const UndoEntry& e) {
        tried.push_back(e.name);
        return e.library == "库";
      });
  EXPECT_EQ(tried, (std::vector<std::string>{"甲", "乙", "丁"}));
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].name, "丙");
  EXPECT_EQ(left[1].name, "甲");
}

// The third field is the header height a collapsed panel keeps.
TEST(SplitTest, PanelsShareOrGiveWayDownToTheirHeaders) {
  struct Case {
    int state, generation_top, header;
    SplitGeometry expected;
  };
  // Even split: template height, element top and element height are each half of generation_top,
  // rounded down, so 601 gives 300. Elements only: the template panel keeps 24, and the elements
  // start at 24 with 600 − 24 = 576. Templates only mirrors this.
  const Case cases[] = {
      {kSplitEven, 600, 24, {300, 300, 300}},
      {kSplitEven, 601, 24, {300, 300, 300}},
      {kSplitElementsOnly, 600, 24, {24, 24, 576}},
      {kSplitTemplatesOnly, 600, 24, {576, 576, 24}},
      {7, 600, 24, {300, 300, 300}},  // unknown states act as even
  };
  for (const Case& c : cases) {
    const SplitGeometry g = ComputeSplit(c.state, c.generation_top, c.header);
    EXPECT_EQ(g.template_height, c.expected.template_height) << c.state;
    EXPECT_EQ(g.element_top, c.expected.element_top) << c.state;
    EXPECT_EQ(g.element_height, c.expected.element_height) << c.state;
  }
}

// Indices are joined with commas. Parsing drops empty, non-numeric, negative and out-of-int-range
// pieces and keeps the rest in order.
TEST(CheckedLibrariesTest, IndicesRoundTripAndJunkIsSkipped) {
  EXPECT_EQ(FormatNodeIndices({0, 5, 12}), "0,5,12");
  EXPECT_EQ(ParseNodeIndices("0,5,12"), (std::vector<int>{0, 5, 12}));
  EXPECT_EQ(ParseNodeIndices(""), std::vector<int>{});
  EXPECT_EQ(ParseNodeIndices("3,,x,-1,99999999999,4"), (std::vector<int>{3, 4}));
}

// Names are joined with "/", so commas, blanks and bars inside a name survive the round trip;
// empty pieces are dropped when parsing.
TEST(CheckedLibrariesTest, NamesRoundTripWhateverTheyHold) {
  const std::vector<std::string> names = {"shop", "元素库,1", "a b|c"};
  EXPECT_EQ(FormatLibraryNames(names), "shop/元素库,1/a b|c");
  EXPECT_EQ(ParseLibraryNames(FormatLibraryNames(names)), names);
  EXPECT_EQ(ParseLibraryNames(""), std::vector<std::string>{});
  EXPECT_EQ(ParseLibraryNames("/x//y/"), (std::vector<std::string>{"x", "y"}));
}

// NodeToRestore finds a library by its name, and a record by its library name plus bookmark; the
// saved index is used only when no name was saved. The fallback is the record's library, then node
// 0, and an out-of-range or negative index also gives 0.
TEST(RestoreSelectionTest, FindsTheNodeByNameWhereverItMoved) {
  // shop (with records 7 and 9), 元素库1 (with record 3), 元素库2.
  const std::vector<NodeKey> nodes = {{"shop", kNoBookmark}, {"shop", 7},
                                      {"shop", 9},           {"元素库1", kNoBookmark},
                                      {"元素库1", 3},        {"元素库2", kNoBookmark}};
  struct Case {
    const char* what;
    NodeKey saved;
    std::int64_t index;
    std::size_t expected;
  };
  const Case cases[] = {
      {"library by name, not by its old index", {"shop", kNoBookmark}, 4, 0},
      {"record by bookmark", {"shop", 9}, 0, 2},
      {"record gone: its library", {"元素库1", 8}, 1, 3},
      {"library gone: the first node", {"旧库", kNoBookmark}, 5, 0},
      {"no name saved: the index", {"", kNoBookmark}, 4, 4},
      {"no name, index out of range", {"", kNoBookmark}, 6, 0},
      {"no name, negative index", {"", kNoBookmark}, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NodeToRestore(nodes, c.saved, c.index), c.expected) << c.what;
  }
  // An empty node list also returns 0, so callers must not index with the result unchecked.
  EXPECT_EQ(NodeToRestore({}, {"shop", kNoBookmark}, 0), 0u);
}

TEST(HtmlEditorTest, TemplatesGoInAndComeBackAsTheyAre) {
  // The editor edits the source: a plain template shows no tags around it.
  EXPECT_EQ(ToHtmlEditor("甲\r\n【乙】"), "甲\n【乙】");
  // These texts include pre tags in mixed case and a stray closing tag; all must come back byte
  // for byte, CRLFs included.
  for (const char* text :
       {"", "a", "甲\r\n【乙】\r\n", "<pre>a</pre>", "<PRE>a\r\nb</Pre>", "a</pre>b"}) {
    EXPECT_EQ(FromHtmlEditor(ToHtmlEditor(text)), text) << text;
  }
}

TEST(InfoTextTest, LibraryInfoCarriesTheCount) {
  // Only substrings are checked: the template info carries the count, and the element info carries
  // the library name in 《》.
  EXPECT_NE(TemplateLibraryInfo("库", 7).find("当前模板库总共有 7 个模板"), std::string::npos);
  EXPECT_NE(ElementLibraryInfo("库", 3).find("《库》"), std::string::npos);
  // rfind(…, 0) == 0 is a starts-with test: hidden content is reported by its character count at
  // the very start.
  EXPECT_EQ(HiddenContentInfo(5, "内容分块").rfind("元素内容禁止显示，总 5 个字符", 0), 0u);
}

TEST(ConceptHelpTest, SixteenTopicsWithSeparators) {
  const auto& topics = ConceptHelpTopics();
  // Sixteen topics; entries 11 and 14 are separators whose text is the separator phrase.
  ASSERT_EQ(topics.size(), 16u);
  EXPECT_EQ(topics[0].title, "智能首拼");
  EXPECT_EQ(topics[11].text, "华丽的分隔符");
  EXPECT_EQ(topics[14].text, "华丽的分隔符");
  EXPECT_EQ(topics[15].title, "其他操作细节");
}

TEST(ParameterPreviewTest, OneValueFromTheSettingsAsTheyStand) {
  // A fixed seed keeps the random previews repeatable from run to run.
  Random random(11);
  const std::string shown = "***** 下面是当前元素的随机调用预览 ******\r\n\r\n";
  const std::string changed = "***** 下面是当前参数设置的随机调用预览 ******\r\n\r\n";
  struct Case {
    ElementKind kind;
    ElementSettings settings;
    std::function<bool(const std::string&)> fits;
  };
  // Each case pairs a kind and its settings fields with a predicate for the one generated value
  // that follows the heading.
  const Case cases[] = {
      {ElementKind::kRandomHanzi,
       {"3", "5", "假", "3"},  // numerals 零..十, exactly 3
       [](const std::string& v) { return CharCount(v) == 3; }},
      {ElementKind::kRandomAlphanumeric,
       {"4", "假", "真", "真", "假", "6"},  // upper case only
       [](const std::string& v) {
         // Four to six characters, all upper-case ASCII letters.
         return v.size() >= 4 && v.size() <= 6 &&
                v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
       }},
      {ElementKind::kRandomNumber,
       {"10", "10", "假", "假", "假"},
       [](const std::string& v) { return v == "10" || v == "11"; }},
      {ElementKind::kDateTime,
       {"<年>年\r\n<年>", "1", "2001", "2001"},
       [](const std::string& v) { return v == "2001年" || v == "2001"; }},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 20; ++i) {
      // Even passes ask for the shown-element heading and odd passes for the changed-settings
      // heading, so both texts are exercised ten times per kind.
      const std::string text = ParameterPreview(c.kind, c.settings, i % 2 == 0, random);
      const std::string& heading = i % 2 == 0 ? shown : changed;
      // The heading must be at position 0; the remainder is handed to the case's predicate.
      ASSERT_EQ(text.rfind(heading, 0), 0u) << text;
      EXPECT_TRUE(c.fits(text.substr(heading.size()))) << text;
    }
  }
}

}  // namespace
}  // namespace brenvo
