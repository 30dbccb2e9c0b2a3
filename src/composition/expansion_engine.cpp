#include "composition/expansion_engine.h"

#include <algorithm>
#include <utility>

#include "composition/reference_scanner.h"
#include "core/file_io.h"
#include "core/split_text.h"
#include "encoding/text_encoding.h"
#include "encoding/text_file.h"
#include "regex/split_by_any_of.h"

namespace brenvo {

// A value on its way into a text: a view of text that lives for the run (a block, a file),
// or a text of its own (a generated or nested value).
struct ExpansionEngine::Value {
  std::string_view view;
  std::string owned;
  bool is_owned = false;
  // The same text in the system code page, when it was encoded once for the run.
  const std::string* ansi = nullptr;
  // Whether the text holds 【 or 】: -1 until looked at (a block's answer is known from loading).
  int brackets = -1;

  static Value Of(std::string_view v, const std::string* ansi = nullptr, int brackets = -1) {
    return Value{v, {}, false, ansi, brackets};
  }
  static Value Own(std::string s) { return Value{{}, std::move(s), true, nullptr, -1}; }
  std::string_view text() const { return is_owned ? std::string_view(owned) : view; }
  bool HasBracket() const { return brackets < 0 ? ContainsTagBracket(text()) : brackets != 0; }
};

// A text cut into literal pieces and references to loaded elements. While no value brings a
// bracket into the text, replacing element by element in table order gives exactly what
// cutting once and filling the references gives; the plan is how expansion stays fast.
struct ExpansionEngine::TextPlan {
  struct Piece {
    std::size_t offset;
    std::size_t length;
    std::size_t element;  // kLiteral for text that stays as it is
  };
  static constexpr std::size_t kLiteral = static_cast<std::size_t>(-1);

  // The text has a bracket outside any reference: inserted values could complete a tag
  // with it, so such a text is expanded by plain search and replace.
  bool literal_only = false;
  std::vector<Piece> pieces;
  // The literal pieces in the system code page, encoded when first wanted.
  mutable std::vector<std::string> ansi_literals;
  // Piece indices of the references, grouped by element in table order.
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>> by_element;
};

// The values of one text's references while it is expanded, by piece; `filled` says which
// slots hold a value of this expansion.
struct ExpansionEngine::SlotSet {
  std::vector<Value> values;
  std::vector<char> filled;
};

namespace {

bool IsGenerated(ElementKind kind) { return kind != ElementKind::kContentBlocks; }

// A file that is not text (binary, undecodable bytes) is read as one that cannot be read.
std::optional<std::string> DecodeFileText(const std::filesystem::path& path) {
  Result<TextFileContent> read = ReadTextFile(path, TextFileEncoding::kAnsi);
  if (!read) return std::nullopt;
  return std::move(read->text);
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
void CutAtCharacter(std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// Every `tag` in `text` replaced by `value`, the result cut at `limit` bytes. False when
// the result had to be cut.
bool ReplaceAllWithin(std::string& text, std::string_view tag, std::string_view value,
                      std::size_t limit) {
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, from)) {
    result.append(text, from, at - from);
    result.append(value);
    from = at + tag.size();
    if (result.size() > limit) break;
  }
  if (result.size() <= limit) result.append(text, from, std::string::npos);
  const bool whole = result.size() <= limit;
  CutAtCharacter(result, limit);
  text = std::move(result);
  return whole;
}

std::vector<std::string> SplitBlocks(std::string_view text, const std::string& separator,
                                     bool separator_is_set) {
  std::vector<std::string> blocks =
      separator_is_set ? SplitByAnyOf(text, separator) : SplitText(text, separator);
  if (blocks.empty()) blocks.emplace_back();
  return blocks;
}

}  // namespace

ExpansionEngine::ExpansionEngine(ActiveElementLibraries libraries, const ValueGenerator& generator,
                                 Random& random, StopFlag& stop)
    : libraries_(std::move(libraries)),
      generator_(generator),
      random_(random),
      stop_(stop),
      file_reader_(&DecodeFileText) {}

ExpansionEngine::~ExpansionEngine() = default;

void ExpansionEngine::SetFileReader(FileReader reader) { file_reader_ = std::move(reader); }

std::optional<std::size_t> ExpansionEngine::FindLoaded(std::string_view name) const {
  const auto it = index_.find(std::string(name));
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

LoadResult ExpansionEngine::Prepare(std::vector<std::string> templates,
                                    const RunSwitches& switches) {
  EndRun();
  stop_.Clear();
  switches_ = switches;
  templates_ = std::move(templates);
  std::string all;
  for (const std::string& text : templates_) all += text;
  const LoadResult result = LoadElements(all);
  if (result == LoadResult::kStopped) return result;

  EnsureRunTables();
  return result;
}

LoadResult ExpansionEngine::LoadElements(std::string_view text) {
  // Depth-first without recursion: a chain of elements as long as a library is still fine.
  struct Pending {
    std::shared_ptr<const std::string> owner;  // keeps a loaded content alive while scanned
    ReferenceScanner scanner;
  };
  std::vector<Pending> stack;
  stack.push_back({nullptr, ReferenceScanner(text)});
  while (!stack.empty()) {
    const auto reference = stack.back().scanner.Next();
    if (!reference) {
      stack.pop_back();
      continue;
    }
    if (stop_.IsSet()) return LoadResult::kStopped;
    const std::string name(reference->name);
    if (index_.count(name) != 0) continue;
    if (not_found_.count(name) != 0) continue;
    std::optional<Element> found = FindElement(libraries_, name);
    if (!found) {  // the reference stays literal in every article
      not_found_.insert(name);
      unresolved_.push_back(name);
      continue;
    }

    LoadedElement loaded;
    loaded.name = found->name;
    loaded.tag = ElementTag(found->name);
    loaded.kind = found->kind;
    loaded.settings = found->settings;
    loaded.effective = EffectiveSettings(found->kind, found->settings);
    const bool nests = loaded.kind == ElementKind::kContentBlocks && switches_.nest_elements;
    if (loaded.kind == ElementKind::kContentBlocks) {
      const ContentBlocksSettings& s = loaded.blocks_settings();
      loaded.blocks = SplitBlocks(found->content, s.block_separator, s.block_separator_is_set);
      loaded.block_types.assign(loaded.blocks.size(), LoadedElement::BlockType::kUnknown);
      for (const std::string& block : loaded.blocks)
        loaded.block_has_bracket.push_back(ContainsTagBracket(block));
      loaded.file_states.resize(loaded.blocks.size());
    }
    index_.emplace(name, elements_.size());
    elements_.push_back(std::move(loaded));
    if (nests) {
      auto content = std::make_shared<const std::string>(std::move(found->content));
      ReferenceScanner scanner(*content);
      stack.push_back({std::move(content), scanner});
    }
  }
  return LoadResult::kCompleted;
}

std::string ExpansionEngine::ExpandArticle() {
  std::string article;
  ExpandArticleAs(false, article);
  return article;
}

std::string ExpansionEngine::ExpandArticleInAnsi() {
  std::string article;
  ExpandArticleAs(true, article);
  return article;
}

void ExpansionEngine::AppendArticleInAnsi(std::string& out) { ExpandArticleAs(true, out); }

void ExpansionEngine::ExpandArticleAs(bool ansi, std::string& out) {
  if (templates_.empty()) return;
  EnsureRunTables();
  std::size_t chosen = 0;
  if (templates_.size() > 1) {
    chosen = static_cast<std::size_t>(
        template_bag_.Draw(1, static_cast<std::int64_t>(templates_.size()), random_) - 1);
  }
  if (switches_.global_same_block) {
    std::fill(article_cache_.begin(), article_cache_.end(), std::nullopt);
  }
  StartArticle();
  ansi_values_ = ansi;
  ExpandWithPlan(templates_[chosen], PlanOf(template_plans_[chosen], templates_[chosen]), ansi,
                 out);
  ansi_values_ = false;
  EndArticle();
}

std::string ExpansionEngine::ExpandText(std::string_view text) {
  EnsureRunTables();
  const bool outermost = nesting_depth_ == 0;
  if (outermost) StartArticle();
  const std::unique_ptr<TextPlan> plan = BuildPlan(text);
  std::string result;
  ExpandWithPlan(text, *plan, false, result);
  if (outermost) EndArticle();
  return result;
}

void ExpansionEngine::StartArticle() {
  nested_expansions_ = 0;
  article_cycles_.clear();
  article_cut_ = false;
  article_full_ = false;
}

void ExpansionEngine::EndArticle() {
  if (article_cut_) {
    ++runaway_.articles;
    for (const std::size_t element : article_cycles_) {
      const std::string& name = elements_[element].name;
      auto& names = runaway_.elements;
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  article_full_ = false;
}

void ExpansionEngine::NoteCut(bool full, int chain_length) {
  article_cut_ = true;
  if (full) article_full_ = true;
  // The elements that the chain of nested expansions leading here holds twice reach
  // themselves.
  for (int i = 0; i < chain_length; ++i) {
    for (int j = i + 1; j < chain_length; ++j) {
      if (nesting_elements_[static_cast<std::size_t>(i)] ==
          nesting_elements_[static_cast<std::size_t>(j)]) {
        NoteReachesItself(nesting_elements_[static_cast<std::size_t>(i)]);
        break;
      }
    }
  }
}

void ExpansionEngine::NoteReachesItself(std::size_t element) {
  if (std::find(article_cycles_.begin(), article_cycles_.end(), element) == article_cycles_.end()) {
    article_cycles_.push_back(element);
  }
}

void ExpansionEngine::EnsureRunTables() {
  template_plans_.resize(templates_.size());
  block_plans_.resize(elements_.size());
  ansi_blocks_.resize(elements_.size());
  article_cache_.resize(elements_.size());
}

const ExpansionEngine::TextPlan& ExpansionEngine::PlanOf(std::unique_ptr<TextPlan>& slot,
                                                         std::string_view text) const {
  if (!slot) slot = BuildPlan(text);
  return *slot;
}

std::unique_ptr<ExpansionEngine::TextPlan> ExpansionEngine::BuildPlan(std::string_view text) const {
  auto plan = std::make_unique<TextPlan>();
  ReferenceScanner scanner(text);
  std::size_t literal_start = 0;
  std::size_t references = 0;
  std::vector<std::vector<std::size_t>> occurrences(elements_.size());
  while (const auto reference = scanner.Next()) {
    ++references;
    const auto it = index_.find(std::string(reference->name));
    if (it == index_.end()) continue;  // unresolved: part of the literal text
    if (reference->offset > literal_start) {
      plan->pieces.push_back(
          {literal_start, reference->offset - literal_start, TextPlan::kLiteral});
    }
    occurrences[it->second].push_back(plan->pieces.size());
    plan->pieces.push_back({reference->offset, reference->length, it->second});
    literal_start = reference->offset + reference->length;
  }
  if (literal_start < text.size()) {
    plan->pieces.push_back({literal_start, text.size() - literal_start, TextPlan::kLiteral});
  }
  plan->literal_only = CountTagBrackets(text) != 2 * references;
  for (std::size_t e = 0; e < occurrences.size(); ++e) {
    if (!occurrences[e].empty()) plan->by_element.emplace_back(e, std::move(occurrences[e]));
  }
  return plan;
}

void ExpansionEngine::ExpandWithPlan(std::string_view text, const TextPlan& plan, bool ansi,
                                     std::string& out) {
  // The plain algorithm works on the program's text; its result is encoded at the end.
  auto finish = [ansi, &out](const std::string& utf8) {
    if (ansi) {
      out += ToAnsiBytes(utf8);
    } else {
      out += utf8;
    }
  };
  const std::size_t limit = std::max(kMaxArticleBytes, text.size());
  if (plan.literal_only || plain_replacement_only_) {
    finish(ExpandLiteral(std::string(text), 0, limit));
    return;
  }

  // The values of the references, piece by piece, in slots kept from earlier articles.
  if (slot_sets_in_use_ == slot_sets_.size()) slot_sets_.push_back(std::make_unique<SlotSet>());
  SlotSet& set = *slot_sets_[slot_sets_in_use_++];
  struct Release {
    std::size_t& in_use;
    ~Release() { --in_use; }
  } release{slot_sets_in_use_};
  const std::size_t n = plan.pieces.size();
  if (set.values.size() < n) set.values.resize(n);
  set.filled.assign(n, 0);
  std::vector<Value>& slots = set.values;
  std::vector<char>& filled = set.filled;
  // Bytes held by the values of their own made so far (nested, joined or generated ones):
  // what filling the slots costs in memory, where a view of a block costs nothing. The size
  // of the whole result is checked once it is assembled.
  std::size_t owned_bytes = 0;

  // Appends the result to `dest`; false, appending nothing, when it would pass the bound.
  auto assemble = [&](std::string& dest) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
      size += filled[i] ? slots[i].text().size() : plan.pieces[i].length;
    }
    if (size > limit) return false;
    dest.reserve(dest.size() + size);
    for (std::size_t i = 0; i < n; ++i) {
      if (filled[i]) {
        dest.append(slots[i].text());
      } else {
        dest.append(text.substr(plan.pieces[i].offset, plan.pieces[i].length));
      }
    }
    return true;
  };
  // The article in the system code page from pieces encoded once for the run where they
  // can be: concatenating encoded pieces gives the encoded whole, since every piece ends
  // on a character boundary.
  auto assemble_ansi = [&](std::string& dest) {
    if (plan.ansi_literals.empty()) {
      plan.ansi_literals.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        if (plan.pieces[i].element == TextPlan::kLiteral) {
          plan.ansi_literals[i] =
              ToAnsiBytes(text.substr(plan.pieces[i].offset, plan.pieces[i].length));
        }
      }
    }
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!filled[i]) {
        size += plan.pieces[i].length;  // at most the encoded size
      } else {
        size += slots[i].ansi != nullptr ? slots[i].ansi->size() : slots[i].text().size();
      }
    }
    if (size > limit) return false;
    dest.reserve(dest.size() + size);
    for (std::size_t i = 0; i < n; ++i) {
      if (!filled[i]) {
        if (plan.pieces[i].element == TextPlan::kLiteral) {
          dest.append(plan.ansi_literals[i]);
        } else {
          dest.append(ToAnsiBytes(text.substr(plan.pieces[i].offset, plan.pieces[i].length)));
        }
      } else if (slots[i].ansi != nullptr) {
        dest.append(*slots[i].ansi);
      } else {
        dest.append(ToAnsiBytes(slots[i].text()));
      }
    }
    return true;
  };
  // The article reached its bound: the references without a value stay empty and the
  // text ends at the bound.
  auto cut_at_limit = [&]() {
    NoteCut(true, nesting_depth_);
    std::string so_far;
    for (std::size_t i = 0; i < n && so_far.size() <= limit; ++i) {
      if (filled[i]) {
        so_far.append(slots[i].text());
      } else if (plan.pieces[i].element == TextPlan::kLiteral) {
        so_far.append(text.substr(plan.pieces[i].offset, plan.pieces[i].length));
      }
    }
    CutAtCharacter(so_far, limit);
    finish(so_far);
    // Values this large are not kept in the slots for the next article.
    for (std::size_t i = 0; i < n; ++i) slots[i] = Value{};
  };
  auto result = [&]() {
    if (!(ansi ? assemble_ansi(out) : assemble(out))) cut_at_limit();
  };
  // Whether the slots can take one more value of their own: false when the values would
  // pass the bound, or a nested expansion found the article full.
  auto room_for = [&](const Value& value) {
    if (!value.is_owned) return true;
    owned_bytes += value.owned.size();
    return owned_bytes <= limit && !article_full_;
  };
  // A value brought a bracket: plain search and replace goes on from exactly this state.
  auto go_on_literally = [&](std::size_t first_element) {
    std::string so_far;
    if (!assemble(so_far)) return cut_at_limit();
    finish(ExpandLiteral(std::move(so_far), first_element, limit));
  };

  for (const auto& [element, pieces] : plan.by_element) {
    if (stop_.IsSet()) break;
    const LoadedElement& e = elements_[element];
    const bool one_value_for_all =
        !IsGenerated(e.kind) && !e.blocks_settings().different_block_per_reference;
    if (one_value_for_all) {
      // Every reference shows the same text: the first slot holds it, the others view it.
      slots[pieces.front()] = ElementValue(element);
      const std::string_view shared = slots[pieces.front()].text();
      const std::string* shared_ansi = slots[pieces.front()].ansi;
      for (std::size_t k = 1; k < pieces.size(); ++k)
        slots[pieces[k]] = Value::Of(shared, shared_ansi);
      for (std::size_t piece : pieces) filled[piece] = 1;
      if (!room_for(slots[pieces.front()])) return cut_at_limit();
      if (slots[pieces.front()].HasBracket()) return go_on_literally(element + 1);
      continue;
    }
    for (std::size_t piece : pieces) {
      slots[piece] = ElementValue(element);
      filled[piece] = 1;
      if (!room_for(slots[piece])) return cut_at_limit();
      if (slots[piece].HasBracket()) return go_on_literally(element);
      if (stop_.IsSet()) return result();
    }
  }
  result();
}

std::string ExpansionEngine::ExpandLiteral(std::string text, std::size_t first_element,
                                           std::size_t limit) {
  for (std::size_t element = first_element;
       element < elements_.size() && !stop_.IsSet() && !article_full_; ++element) {
    const std::string& tag = elements_[element].tag;
    std::size_t pos = text.find(tag);
    if (pos == std::string::npos) continue;
    const bool per_reference = IsGenerated(elements_[element].kind) ||
                               elements_[element].blocks_settings().different_block_per_reference;
    if (!per_reference) {
      const Value value = ElementValue(element);
      if (!ReplaceAllWithin(text, tag, value.text(), limit) || article_full_) {
        NoteCut(true, nesting_depth_);
        return text;
      }
      continue;
    }
    // One value per reference. A value holding the element's own tag would feed the loop
    // for ever; after a bound the remaining references of this element become empty.
    std::int64_t self_feeding = 0;
    while (pos != std::string::npos) {
      const Value value = ElementValue(element);
      const std::string_view v = value.text();
      text.replace(pos, tag.size(), v);
      if (stop_.IsSet()) return text;
      if (text.size() > limit || article_full_) {
        NoteCut(true, nesting_depth_);
        CutAtCharacter(text, limit);
        return text;
      }
      if (v.find(tag) != std::string_view::npos && ++self_feeding > kMaxSelfFeedingReplacements) {
        NoteReachesItself(element);
        NoteCut(false, nesting_depth_);
        text = ReplaceAll(text, tag, "");
        break;
      }
      // An occurrence can only start where the inserted value begins, or just before it.
      pos = text.find(tag, pos >= tag.size() - 1 ? pos - (tag.size() - 1) : 0);
    }
  }
  return text;
}

ExpansionEngine::Value ExpansionEngine::ElementValue(std::size_t element) {
  LoadedElement& e = elements_[element];
  if (IsGenerated(e.kind)) {
    std::string_view expression;
    if (e.kind == ElementKind::kDateTime) {
      const auto& expressions = std::get<DateTimeSettings>(e.effective).expressions;
      expression = expressions[static_cast<std::size_t>(
          e.expression_bag.Draw(1, static_cast<std::int64_t>(expressions.size()), random_) - 1)];
    }
    return Value::Own(generator_.GenerateValue(e, expression, random_));
  }
  const ContentBlocksSettings& s = e.blocks_settings();
  const bool cached = switches_.global_same_block && !s.different_block_per_reference;
  if (cached && article_cache_[element]) return Value::Of(*article_cache_[element]);
  Value value = s.multi_block ? MultiBlockValue(element) : NextBlockValue(element);
  if (cached) {
    article_cache_[element] = std::string(value.text());
    return Value::Of(*article_cache_[element]);
  }
  return value;
}

std::string ExpansionEngine::NextBlock(std::size_t element) {
  return std::string(NextBlockValue(element).text());
}

std::string ExpansionEngine::MultiValue(std::size_t element) {
  return std::string(MultiBlockValue(element).text());
}

ExpansionEngine::Value ExpansionEngine::MultiBlockValue(std::size_t element) {
  const ContentBlocksSettings& s = elements_[element].blocks_settings();
  const std::int64_t count = random_.Uniform(s.min_blocks, s.max_blocks);
  std::string result;
  for (std::int64_t i = 0; i < count && !article_full_; ++i) {
    if (!result.empty()) result += s.joiner;
    result += NextBlockValue(element).text();
    if (result.size() > kMaxArticleBytes) {
      NoteCut(true, nesting_depth_);
      CutAtCharacter(result, kMaxArticleBytes);
    }
  }
  return Value::Own(std::move(result));
}

bool ExpansionEngine::Exhausted(LoadedElement& e) {
  const bool sleeps = e.blocks_settings().sleeps;
  if (switches_.stop_on_exhaustion) {
    if (!switches_.only_sleeping_elements || sleeps) {
      stop_.Set();
      return true;
    }
  } else if (sleeps) {
    return true;  // the counter stays past the end: the element sleeps for the rest of the run
  }
  e.call_counter = 1;
  return false;
}

ExpansionEngine::Value ExpansionEngine::NextBlockValue(std::size_t element) {
  LoadedElement& e = elements_[element];
  const auto n = static_cast<std::int64_t>(e.blocks.size());
  std::int64_t k = 1;
  switch (e.blocks_settings().mode) {
    case BlockCallMode::kSequential:
      if (++e.call_counter > n && Exhausted(e)) return Value::Of({});
      k = e.call_counter;
      break;
    case BlockCallMode::kNaturalRandom:
      k = random_.Uniform(1, n);
      break;
    case BlockCallMode::kNonRepeatingRandom:
      if (switches_.stop_on_exhaustion || e.blocks_settings().sleeps) {
        if (++e.call_counter > n && Exhausted(e)) return Value::Of({});
      }
      k = e.block_bag.Draw(1, n, random_);
      break;
  }
  return BlockValue(e, static_cast<std::size_t>(k - 1));
}

bool ExpansionEngine::NamesExistingFile(std::string_view text) const {
  // Only a single line of plausible length can be a path; everything else needs no look.
  if (text.empty() || text.size() > 4096) return false;
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  return IsExistingFile(PathFromUtf8(text));
}

ExpansionEngine::Value ExpansionEngine::BlockValue(LoadedElement& e, std::size_t block) {
  auto& type = e.block_types[block];
  if (type == LoadedElement::BlockType::kUnknown) {
    type = NamesExistingFile(e.blocks[block]) ? LoadedElement::BlockType::kFile
                                              : LoadedElement::BlockType::kText;
  }
  if (type == LoadedElement::BlockType::kFile) return FileBlockValue(e, block);
  // A block without a tag bracket is the same text whether it is expanded or not.
  if (!switches_.nest_elements || !e.block_has_bracket[block]) {
    return Value::Of(e.blocks[block], AnsiBlock(e, block), e.block_has_bracket[block] ? 1 : 0);
  }
  const auto element = static_cast<std::size_t>(&e - elements_.data());
  auto& plans = block_plans_[element];
  if (plans.empty()) plans.resize(e.blocks.size());
  // The chain of nested expansions, for naming the elements that reach themselves when a
  // guard cuts in (a nested expansion runs at the depth after this one, or not at all).
  nesting_elements_[static_cast<std::size_t>(nesting_depth_)] = element;
  return Value::Own(NestedExpansion(e.blocks[block], PlanOf(plans[block], e.blocks[block])));
}

const std::string* ExpansionEngine::AnsiBlock(const LoadedElement& e, std::size_t block) {
  // Only values that go straight into an encoded article are worth encoding once.
  if (!ansi_values_ || nesting_depth_ > 0) return nullptr;
  auto& encoded = ansi_blocks_[static_cast<std::size_t>(&e - elements_.data())];
  if (encoded.empty()) encoded.resize(e.blocks.size());
  if (!encoded[block]) encoded[block] = ToAnsiBytes(e.blocks[block]);
  return &*encoded[block];
}

std::string ExpansionEngine::NestedExpansion(std::string_view block_text, const TextPlan& plan) {
  // An element that reaches itself would nest without end: past the depth bound, or past
  // the article's budget of nested expansions, a nested value is the empty text.
  if (article_full_) return {};
  if (nesting_depth_ >= kMaxNestingDepth || nested_expansions_ >= kMaxNestedExpansionsPerArticle) {
    NoteCut(false, nesting_depth_ + 1);  // the chain with the element whose block this is
    return {};
  }
  ++nesting_depth_;
  ++nested_expansions_;
  std::string result;
  ExpandWithPlan(block_text, plan, false, result);
  --nesting_depth_;
  return result;
}

std::shared_ptr<const std::string> ExpansionEngine::ReadFileOnce(const std::string& path_text) {
  auto it = files_.find(path_text);
  if (it == files_.end()) {
    std::optional<std::string> text = file_reader_(PathFromUtf8(path_text));
    it = files_
             .emplace(path_text,
                      text ? std::make_shared<const std::string>(std::move(*text)) : nullptr)
             .first;
  }
  return it->second;
}

ExpansionEngine::Value ExpansionEngine::FileBlockValue(LoadedElement& e, std::size_t block) {
  FileBlockState& state = e.file_states[block];
  if (!state.text) {
    state.text = ReadFileOnce(e.blocks[block]);
    if (!state.text) return Value::Of({});  // a file that cannot be read gives no content
  }
  const ContentBlocksSettings& s = e.blocks_settings();
  if (!s.split_article_files) return Value::Of(*state.text);
  if (!state.split_done) {
    state.sub_blocks = SplitBlocks(*state.text, s.article_separator, s.article_separator_is_set);
    state.split_done = true;
  }
  const auto count = static_cast<std::int64_t>(state.sub_blocks.size());
  if (s.sleeps && ++state.sub_calls > count) return Value::Of({});
  const std::int64_t k = state.sub_bag.Draw(1, count, random_);
  return Value::Of(state.sub_blocks[static_cast<std::size_t>(k - 1)]);
}

void ExpansionEngine::EndRun() {
  elements_.clear();
  index_.clear();
  unresolved_.clear();
  not_found_.clear();
  templates_.clear();
  template_plans_.clear();
  template_bag_.Reset();
  block_plans_.clear();
  ansi_blocks_.clear();
  files_.clear();
  article_cache_.clear();
  slot_sets_.clear();
  nesting_depth_ = 0;
  nested_expansions_ = 0;
  article_cycles_.clear();
  article_cut_ = false;
  article_full_ = false;
  runaway_ = {};
}

}  // namespace brenvo
