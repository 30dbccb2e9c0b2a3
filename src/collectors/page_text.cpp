#include "collectors/page_text.h"

#include <array>

namespace brenvo {
namespace {

constexpr std::size_t kNone = std::string_view::npos;
// How much text passes between two looks at the stop flag.
constexpr std::size_t kStopStride = 256 * 1024;

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `lower` (lower case ASCII) starts at `at`, ignoring case.
bool StartsAtNoCase(std::string_view text, std::size_t at, std::string_view lower) {
  if (at > text.size() || text.size() - at < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (Fold(text[at + i]) != lower[i]) return false;
  }
  return true;
}

// The first ECMAScript line terminator (LF, CR, U+2028, U+2029) at or after `from`.
std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') return i;
    if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      return i;
    }
  }
  return kNone;
}

// The first occurrence at or after a place, for places that never go back: the answer of
// the last search stands while it lies at or after the place asked for, so that every byte
// is searched about once in all.
class NextOf {
 public:
  // `lower`: a needle in lower case compared ignoring case; empty: a line terminator.
  NextOf(std::string_view text, std::string_view lower) : text_(text), needle_(lower) {}

  std::size_t At(std::size_t from) {
    if (searched_ && from >= asked_ && (found_ == kNone || found_ >= from)) return found_;
    searched_ = true;
    asked_ = from;
    found_ = Search(from);
    return found_;
  }

 private:
  std::size_t Search(std::size_t from) const {
    if (needle_.empty()) return FindLineEnd(text_, from);
    for (std::size_t i = from; i < text_.size(); ++i) {
      if (Fold(text_[i]) == needle_[0] && StartsAtNoCase(text_, i, needle_)) return i;
    }
    return kNone;
  }

  std::string_view text_;
  std::string_view needle_;
  bool searched_ = false;
  std::size_t asked_ = 0;
  std::size_t found_ = kNone;
};

// "<name.*?>[\s\S]+?/name>": the end of a match starting at `at`, or kNone.
class ElementMatcher {
 public:
  ElementMatcher(std::string_view text, std::string_view open, std::string_view close)
      : text_(text),
        open_(open),
        close_size_(close.size()),
        gt_(text, ">"),
        line_end_(text, ""),
        close_(text, close) {}

  std::size_t EndOfMatchAt(std::size_t at) {
    if (!StartsAtNoCase(text_, at, open_)) return kNone;
    const std::size_t after = at + open_.size();
    const std::size_t gt = gt_.At(after);
    if (gt == kNone) return kNone;
    const std::size_t line_end = line_end_.At(after);
    if (line_end != kNone && line_end < gt) return kNone;
    const std::size_t close = close_.At(gt + 2);
    return close == kNone ? kNone : close + close_size_;
  }

 private:
  std::string_view text_;
  std::string_view open_;
  std::size_t close_size_;
  NextOf gt_;
  NextOf line_end_;
  NextOf close_;
};

// Walks the text, keeping what no match covers. `match_end(i)` is the end of a match that
// starts at the "<" at `i`, or kNone; `other_end(i)` the same for a match at any place.
template <typename TagEnd, typename OtherEnd>
std::string Remove(std::string_view text, const StopFlag* stop, TagEnd tag_end, OtherEnd other_end,
                   bool only_tags) {
  std::string out;
  out.reserve(text.size());
  std::size_t next_look = kStopStride;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i >= next_look) {
      if (stop != nullptr && stop->IsSet()) return {};
      next_look = i + kStopStride;
    }
    if (only_tags) {
      // Nothing but a "<" starts a match: copy up to the next one at once.
      const std::size_t lt = text.find('<', i);
      const std::size_t until = lt == kNone ? text.size() : lt;
      if (until > i) {
        out.append(text.substr(i, until - i));
        i = until;
        continue;
      }
    }
    std::size_t end = text[i] == '<' ? tag_end(i) : kNone;
    if (end == kNone) end = other_end(i);
    if (end == kNone || end == i) {
      out += text[i++];
    } else {
      i = end;
    }
  }
  return out;
}

std::size_t NoOther(std::size_t) { return kNone; }

}  // namespace

std::string RemoveLineTags(std::string_view text, const StopFlag* stop) {
  NextOf gt(text, ">");
  NextOf line_end(text, "");
  const auto tag_end = [&](std::size_t at) -> std::size_t {
    const std::size_t close = gt.At(at + 1);
    if (close == kNone) return kNone;
    const std::size_t end = line_end.At(at + 1);
    return end != kNone && end < close ? kNone : close + 1;
  };
  return Remove(text, stop, tag_end, NoOther, true);
}

std::string RemoveAnyTags(std::string_view text, const StopFlag* stop) {
  NextOf gt(text, ">");
  const auto tag_end = [&](std::size_t at) -> std::size_t {
    const std::size_t close = gt.At(at + 2);
    return close == kNone ? kNone : close + 1;
  };
  return Remove(text, stop, tag_end, NoOther, true);
}

std::string RemoveMarkup(std::string_view text, const StopFlag* stop) {
  std::array elements = {ElementMatcher(text, "<head", "/head>"),
                         ElementMatcher(text, "<style", "/style>"),
                         ElementMatcher(text, "<script", "/script>")};
  NextOf gt(text, ">");
  const auto tag_end = [&](std::size_t at) -> std::size_t {
    for (ElementMatcher& element : elements) {
      const std::size_t end = element.EndOfMatchAt(at);
      if (end != kNone) return end;
    }
    const std::size_t close = gt.At(at + 2);
    return close == kNone ? kNone : close + 1;
  };
  return Remove(text, stop, tag_end, NoOther, true);
}

std::string RemoveTagsAndTexts(std::string_view text, bool tags,
                               const std::vector<std::string>& texts, const StopFlag* stop) {
  NextOf gt(text, ">");
  NextOf line_end(text, "");
  const auto tag_end = [&](std::size_t at) -> std::size_t {
    if (!tags) return kNone;
    const std::size_t close = gt.At(at + 1);
    if (close == kNone) return kNone;
    const std::size_t end = line_end.At(at + 1);
    return end != kNone && end < close ? kNone : close + 1;
  };
  const auto text_end = [&](std::size_t at) -> std::size_t {
    for (const std::string& removed : texts) {
      if (text.compare(at, removed.size(), removed) == 0) {
        // An empty text matches here and removes nothing; the texts after it never match.
        return removed.empty() ? kNone : at + removed.size();
      }
    }
    return kNone;
  };
  return Remove(text, stop, tag_end, text_end, texts.empty());
}

std::vector<std::string> RemovedTexts(std::string_view list) {
  std::vector<std::string> texts(1);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] != '|') {
      texts.back() += list[i];
    } else if (i + 1 < list.size() && list[i + 1] == '|') {
      texts.back() += '|';
      ++i;
    } else {
      texts.emplace_back();
    }
  }
  return texts;
}

}  // namespace brenvo
