#ifndef BRENVO_COMPOSITION_EXPANSION_ENGINE_H_
#define BRENVO_COMPOSITION_EXPANSION_ENGINE_H_

// Template expansion: loads the elements a template references, then turns the template
// into one article after another. Runs on whatever thread calls it (a generation run uses a
// worker thread); it never touches a window. Where a long step would let the user interface
// breathe, it tests the run's stop flag instead.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "composition/element.h"
#include "core/random.h"
#include "core/shuffle_bag.h"
#include "core/stop_flag.h"

namespace brenvo {

// The switches of the "增强设置" menu that concern expansion, fixed for a run.
struct RunSwitches {
  bool nest_elements = false;           // "开启元素套用元素"
  bool global_same_block = false;       // "开启全局调用相同块"
  bool stop_on_exhaustion = false;      // "开启任一元素调用完毕全局停止"
  bool only_sleeping_elements = false;  // "    仅限启用了“调用完毕进入休眠”的元素"
};

// A block that names a local file: its text, split into sub-blocks on first use when the
// element splits article files.
struct FileBlockState {
  std::shared_ptr<const std::string> text;  // null when the file could not be read
  bool split_done = false;
  std::vector<std::string> sub_blocks;
  ShuffleBag sub_bag;
  std::int64_t sub_calls = 0;
};

// The state of one element for the length of one run or preview.
struct LoadedElement {
  std::string name;
  std::string tag;  // "【" + name + "】"
  ElementKind kind = ElementKind::kContentBlocks;
  ElementSettings settings;
  EffectiveElementSettings effective;

  // Content blocks.
  std::vector<std::string> blocks;  // at least one
  ShuffleBag block_bag;
  std::int64_t call_counter = 0;
  // Per block: unknown until first use, then whether it names a file (and that file's state).
  enum class BlockType : std::uint8_t { kUnknown, kText, kFile };
  std::vector<BlockType> block_types;
  std::vector<bool> block_has_bracket;  // whether a block's text holds 【 or 】
  std::vector<FileBlockState> file_states;

  // Date and time.
  ShuffleBag expression_bag;

  const ContentBlocksSettings& blocks_settings() const {
    return std::get<ContentBlocksSettings>(effective);
  }
};

// The values of the generated kinds (random characters, letters and digits, numbers, times).
class ValueGenerator {
 public:
  virtual ~ValueGenerator() = default;
  // A fresh value for `element`; `expression` is the drawn line of a date-time element.
  virtual std::string GenerateValue(const LoadedElement& element, std::string_view expression,
                                    Random& random) const = 0;
};

enum class LoadResult { kCompleted, kStopped };

class ExpansionEngine {
 public:
  // A text insertable for a file block, or nothing when the file cannot be read.
  using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

  // Guards for element contents that reach themselves (see ExpandText).
  static constexpr int kMaxNestingDepth = 16;
  static constexpr std::int64_t kMaxNestedExpansionsPerArticle = 100000;
  static constexpr std::int64_t kMaxSelfFeedingReplacements = 1000;
  // What one article can become, in bytes of text. Every tag of a text shares one value, so
  // an element whose content holds its own tag several times multiplies the article at
  // every level of nesting (eight tags and sixteen levels: 8^16 copies) long before the
  // depth and expansion bounds end it. An article stops growing here: the values still to
  // come are left out and the text is cut at a character boundary. Real articles stay
  // far below (tens of KB); a template or block text that is itself longer keeps its
  // length as its bound.
  static constexpr std::size_t kMaxArticleBytes = std::size_t{8} << 20;

  // What the guards above cut in a run.
  struct RunawayReport {
    // The elements that reached themselves (directly or through others) in an article where
    // a guard cut in, each once; a cut in an article without such an element names none.
    std::vector<std::string> elements;
    std::int64_t articles = 0;  // articles in which a guard cut in
  };

  ExpansionEngine(ActiveElementLibraries libraries, const ValueGenerator& generator, Random& random,
                  StopFlag& stop);
  ~ExpansionEngine();
  ExpansionEngine(const ExpansionEngine&) = delete;
  ExpansionEngine& operator=(const ExpansionEngine&) = delete;

  // Reads file blocks; the default decodes the file with the text encoding service.
  void SetFileReader(FileReader reader);

  // Expands by plain search and replace only, without cutting texts into plans first: the
  // behaviour that the fast path must reproduce, slower. For checking and measuring.
  void SetPlainReplacementOnly(bool on) { plain_replacement_only_ = on; }

  // Starts a run or preview: empties the element table, clears the stop flag, takes the
  // switches and templates (one template: every article uses it; several: each article
  // draws one, every template once before any repeats), and loads the elements that the
  // templates reference.
  LoadResult Prepare(std::vector<std::string> templates, const RunSwitches& switches);

  // Loads every element `text` references (and, with nesting on, those their contents
  // reference) that is not loaded yet, in order of first reference.
  LoadResult LoadElements(std::string_view text);

  // One article. A stop during expansion leaves it partly expanded.
  std::string ExpandArticle();
  // The same article in the system code page (GB18030 bytes), assembled from template
  // pieces and blocks encoded once for the run: what a target that writes bytes wants.
  std::string ExpandArticleInAnsi();
  // The same, appended to `out` (a target's buffer): no copy of the article on its way.
  void AppendArticleInAnsi(std::string& out);

  // Replaces every reference to a loaded element in `text`, element by element in table
  // order, so a value inserted for one element is scanned by the elements after it.
  std::string ExpandText(std::string_view text);

  // The next value of a content-block element (by its position in the table).
  std::string NextBlock(std::size_t element);
  std::string MultiValue(std::size_t element);

  // Ends the run: drops the elements, the templates and every file read for blocks.
  void EndRun();

  const std::vector<LoadedElement>& elements() const { return elements_; }
  const RunawayReport& runaway() const { return runaway_; }
  // The referenced names that loading found in no active library, in order of first
  // reference, each once: their references stay as they stand in every article.
  const std::vector<std::string>& unresolved() const { return unresolved_; }
  std::optional<std::size_t> FindLoaded(std::string_view name) const;
  const RunSwitches& switches() const { return switches_; }

 private:
  struct Value;
  struct TextPlan;
  struct SlotSet;

  void ExpandArticleAs(bool ansi, std::string& out);
  // Appends the expansion of `text` (in the system code page with `ansi`) to `out`.
  void ExpandWithPlan(std::string_view text, const TextPlan& plan, bool ansi, std::string& out);
  const std::string* AnsiBlock(const LoadedElement& e, std::size_t block);
  std::string ExpandLiteral(std::string text, std::size_t first_element, std::size_t limit);
  void StartArticle();
  void EndArticle();
  // A guard cut the expansion of this article; `full`: the article reached its size bound
  // and stops growing. The elements that the chain of the `chain_length` nested expansions
  // leading here holds twice are named as reaching themselves.
  void NoteCut(bool full, int chain_length);
  void NoteReachesItself(std::size_t element);
  Value NextBlockValue(std::size_t element);
  Value MultiBlockValue(std::size_t element);
  Value ElementValue(std::size_t element);
  Value BlockValue(LoadedElement& e, std::size_t block);
  Value FileBlockValue(LoadedElement& e, std::size_t block);
  bool Exhausted(LoadedElement& e);
  std::string NestedExpansion(std::string_view block_text, const TextPlan& plan);
  std::unique_ptr<TextPlan> BuildPlan(std::string_view text) const;
  const TextPlan& PlanOf(std::unique_ptr<TextPlan>& slot, std::string_view text) const;
  void EnsureRunTables();
  std::shared_ptr<const std::string> ReadFileOnce(const std::string& path_text);
  bool NamesExistingFile(std::string_view text) const;

  ActiveElementLibraries libraries_;
  const ValueGenerator& generator_;
  Random& random_;
  StopFlag& stop_;
  FileReader file_reader_;

  RunSwitches switches_;
  std::vector<LoadedElement> elements_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::string> unresolved_;
  std::unordered_set<std::string> not_found_;  // the same names, for lookup
  std::vector<std::string> templates_;
  std::vector<std::unique_ptr<TextPlan>> template_plans_;
  ShuffleBag template_bag_;
  // Plans of nested block texts, per element and block, made on first use.
  std::vector<std::vector<std::unique_ptr<TextPlan>>> block_plans_;
  // Blocks in the system code page, per element and block, encoded when first wanted.
  std::vector<std::vector<std::optional<std::string>>> ansi_blocks_;
  bool ansi_values_ = false;  // while an article in the system code page is expanded
  std::unordered_map<std::string, std::shared_ptr<const std::string>> files_;

  // The value each content-block element got in this article (same block everywhere).
  std::vector<std::optional<std::string>> article_cache_;
  bool plain_replacement_only_ = false;
  // Slots for the values of a text's references, one set per expansion in progress (nested
  // expansions run inside their article's), kept from article to article.
  std::vector<std::unique_ptr<SlotSet>> slot_sets_;
  std::size_t slot_sets_in_use_ = 0;
  int nesting_depth_ = 0;
  std::int64_t nested_expansions_ = 0;
  // The elements whose blocks are being expanded, by nesting depth (outermost first), and
  // those the guards of this article found reaching themselves.
  std::array<std::size_t, kMaxNestingDepth + 1> nesting_elements_{};
  std::vector<std::size_t> article_cycles_;
  bool article_cut_ = false;
  bool article_full_ = false;  // at its size bound: every value still to come is empty
  RunawayReport runaway_;
};

}  // namespace brenvo

#endif  // BRENVO_COMPOSITION_EXPANSION_ENGINE_H_
