#include "composition/name_bracketing.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/utf8.h"
#include "regex/canonicalize.h"

namespace brenvo {

namespace {

constexpr char32_t kClosingBracket = U'】';
// Stands for a byte that starts no valid UTF-8 sequence: it matches no name character.
constexpr char32_t kInvalidByte = 0xFFFFFFFF;
constexpr std::int32_t kNoName = std::numeric_limits<std::int32_t>::max();

// Decodes `text` into case-folded characters, keeping the byte offset of each (and of the end).
void DecodeFolded(std::string_view text, std::vector<char32_t>& folded,
                  std::vector<std::uint32_t>& offsets, std::vector<bool>* closing) {
  folded.clear();
  offsets.clear();
  if (closing != nullptr) closing->clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    char32_t c = DecodeUtf8At(text, pos);
    if (c == kReplacementChar && pos - start == 1) c = kInvalidByte;
    offsets.push_back(static_cast<std::uint32_t>(start));
    if (closing != nullptr) closing->push_back(c == kClosingBracket);
    folded.push_back(c == kInvalidByte ? c : FoldCase(c));
  }
  offsets.push_back(static_cast<std::uint32_t>(text.size()));
}

}  // namespace

char32_t FoldCase(char32_t c) {
  // Most text is ASCII punctuation and digits or CJK, which have no case.
  if (c < U'A' || (c >= 0x2E00 && c < 0xA640)) return c;
  return Canonicalize(c);
}

ElementNameMatcher::ElementNameMatcher(const std::vector<std::string>& names) {
  nodes_.emplace_back();
  // Children while building, keyed by (node, character); turned into sorted edges below.
  std::unordered_map<std::uint64_t, std::int32_t> children;
  std::vector<std::pair<std::uint64_t, std::int32_t>> made_edges;
  std::vector<char32_t> folded;
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty() || !IsValidUtf8(name)) continue;
    if (i >= static_cast<std::size_t>(kNoName)) break;
    DecodeFolded(name, folded, offsets, nullptr);
    std::int32_t node = 0;
    for (const char32_t c : folded) {
      const std::uint64_t key = (static_cast<std::uint64_t>(node) << 32) | c;
      auto [it, added] = children.try_emplace(key, static_cast<std::int32_t>(nodes_.size()));
      if (added) {
        Node child;
        child.depth = nodes_[node].depth + 1;
        nodes_.push_back(child);
        made_edges.emplace_back(key, it->second);
      }
      node = it->second;
    }
    if (nodes_[node].name < 0) nodes_[node].name = static_cast<std::int32_t>(i);
  }
  children = {};

  std::sort(made_edges.begin(), made_edges.end());
  edges_.reserve(made_edges.size());
  for (const auto& [key, to] : made_edges) {
    const auto from = static_cast<std::size_t>(key >> 32);
    if (nodes_[from].edge_count == 0) nodes_[from].first_edge = static_cast<std::uint32_t>(edges_.size());
    ++nodes_[from].edge_count;
    edges_.push_back({static_cast<char32_t>(key & 0xFFFFFFFF), to});
  }

  // Fail and dictionary links, breadth first so that every shorter node is done before.
  std::vector<std::int32_t> queue;
  queue.reserve(nodes_.size());
  for (std::uint32_t e = 0; e < nodes_[0].edge_count; ++e)
    queue.push_back(edges_[nodes_[0].first_edge + e].to);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::int32_t node = queue[head];
    const Node& parent = nodes_[node];
    for (std::uint32_t e = 0; e < parent.edge_count; ++e) {
      const Edge edge = edges_[parent.first_edge + e];
      std::int32_t f = parent.fail;
      std::int32_t target = Child(f, edge.c);
      while (target < 0 && f != 0) {
        f = nodes_[f].fail;
        target = Child(f, edge.c);
      }
      Node& child = nodes_[edge.to];
      child.fail = target < 0 ? 0 : target;
      const Node& fail = nodes_[child.fail];
      child.dict = fail.name >= 0 ? child.fail : fail.dict;
      queue.push_back(edge.to);
    }
  }
}

std::int32_t ElementNameMatcher::Child(std::int32_t node, char32_t c) const {
  const Node& n = nodes_[node];
  const Edge* begin = edges_.data() + n.first_edge;
  const Edge* end = begin + n.edge_count;
  const Edge* it =
      std::lower_bound(begin, end, c, [](const Edge& edge, char32_t value) { return edge.c < value; });
  return it != end && it->c == c ? it->to : -1;
}

std::string ElementNameMatcher::Bracket(std::string_view text, std::size_t* made) const {
  if (made != nullptr) *made = 0;
  if (empty() || text.size() >= std::numeric_limits<std::uint32_t>::max())
    return std::string(text);
  std::vector<char32_t> folded;
  std::vector<std::uint32_t> offsets;
  std::vector<bool> closing;
  DecodeFolded(text, folded, offsets, &closing);
  const std::size_t n = folded.size();

  // For every start position, the first name of the list that occurs there and is not
  // followed by "】" (whether a name is followed by it depends only on where it ends).
  std::vector<std::int32_t> best(n, kNoName);
  std::vector<std::uint32_t> best_length(n, 0);
  std::int32_t state = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = folded[i];
    std::int32_t next = Child(state, c);
    while (next < 0 && state != 0) {
      state = nodes_[state].fail;
      next = Child(state, c);
    }
    state = next < 0 ? 0 : next;
    if (i + 1 < n && closing[i + 1]) continue;
    for (std::int32_t o = nodes_[state].name >= 0 ? state : nodes_[state].dict; o >= 0;
         o = nodes_[o].dict) {
      const Node& found = nodes_[o];
      const std::size_t start = i + 1 - found.depth;
      if (found.name < best[start]) {
        best[start] = found.name;
        best_length[start] = found.depth;
      }
    }
  }

  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::size_t copied = 0;  // byte offset up to which the text is in `out`
  for (std::size_t p = 0; p < n;) {
    if (best[p] == kNoName) {
      ++p;
      continue;
    }
    const std::size_t end = p + best_length[p];
    out.append(text.substr(copied, offsets[p] - copied));
    out.append("【");
    out.append(text.substr(offsets[p], offsets[end] - offsets[p]));
    out.append("】");
    copied = offsets[end];
    if (made != nullptr) ++*made;
    p = end;
  }
  out.append(text.substr(copied));
  return out;
}

std::string BracketElementNames(std::string_view text, const std::vector<std::string>& names) {
  return ElementNameMatcher(names).Bracket(text);
}

}  // namespace brenvo
