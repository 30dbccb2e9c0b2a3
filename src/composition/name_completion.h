#ifndef BRENVO_COMPOSITION_NAME_COMPLETION_H_
#define BRENVO_COMPOSITION_NAME_COMPLETION_H_

// Completing an element name from what is typed after "【": every character of the typed
// fragment must have the same match key as the character at its place in "【" + name + "】"
// (a Chinese character's key is the first letter of its pinyin, any other character's key
// the character itself, both in lower case), and the bracketed name must be longer than the
// fragment. So "【zw" completes to 中文, and so do "【中w" and "【zW".
//
// The index is built once per change of the names; each keystroke then costs a binary search
// over the names sorted by their keys, not a scan of every name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

// The match key of one character.
char32_t CompletionKey(char32_t c);

class CompletionIndex {
 public:
  CompletionIndex() = default;
  // The candidates in their order (the tree's).
  explicit CompletionIndex(std::vector<std::string> names);

  std::size_t size() const { return names_.size(); }
  const std::string& Name(std::size_t i) const { return names_[i]; }
  // The numbers of the names that complete `fragment` (the text from "【" up to the caret),
  // in the candidates' order. Numbers, not copies: a bare "【" lists every name.
  std::vector<std::uint32_t> Complete(std::string_view fragment) const;

 private:
  std::vector<std::string> names_;
  std::vector<std::u32string> keys_;  // of "【" + name + "】", per name
  std::vector<std::uint32_t> sorted_;  // name numbers in key order
};

// The same answer by a scan of every name, for tests and the benchmark's baseline.
std::vector<std::uint32_t> CompleteByScan(const std::vector<std::string>& names,
                                          std::string_view fragment);

}  // namespace brenvo

#endif  // BRENVO_COMPOSITION_NAME_COMPLETION_H_
