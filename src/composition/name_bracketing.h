#ifndef BRENVO_COMPOSITION_NAME_BRACKETING_H_
#define BRENVO_COMPOSITION_NAME_BRACKETING_H_

// Bracketing every known element name in a text: each occurrence of a name becomes
// "【" + occurrence + "】", so a plain text turns into a template that references the elements.
//
// The rule is that of a left-to-right search for the names as alternatives in list order:
// at each position the first name of the list that occurs there, case ignored, and is not
// followed by "】" is taken, the search goes on after it, and where no name is taken the
// search moves on by one character. So an earlier, shorter name wins over a later, longer one
// that starts the same, and a name already followed by "】" stays as it is (bracketing twice
// changes nothing the second time). Names are literal text: characters that mean something in
// patterns mean nothing here. Empty names and names that are not valid UTF-8 are left out.
//
// Libraries hold tens of thousands of names, far more than one pattern can hold, so the names
// go into one Aho-Corasick automaton over case-folded characters: building it is linear in
// the names' length and a text is bracketed in one pass, whatever the number of names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

// Case ignored as the regex service ignores it (ECMAScript's Canonicalize: a character's single
// upper case, never from beyond ASCII into ASCII): two characters are equal when case is
// ignored exactly when their folds are equal (É and é; not k and the Kelvin sign).
char32_t FoldCase(char32_t c);

class ElementNameMatcher {
 public:
  explicit ElementNameMatcher(const std::vector<std::string>& names);

  // Whether no usable name was given (then Bracket changes nothing).
  bool empty() const { return nodes_.size() <= 1; }

  // The text with every name bracketed; `made`, when given, receives the number of brackets.
  std::string Bracket(std::string_view text, std::size_t* made = nullptr) const;

 private:
  struct Node {
    std::int32_t fail = 0;
    std::int32_t dict = -1;   // the nearest node down the fail chain where a name ends
    std::int32_t name = -1;   // the first name of the list that ends here, -1 for none
    std::uint32_t depth = 0;  // characters from the root
    std::uint32_t first_edge = 0;
    std::uint32_t edge_count = 0;
  };
  struct Edge {
    char32_t c;
    std::int32_t to;
  };

  std::int32_t Child(std::int32_t node, char32_t c) const;

  std::vector<Node> nodes_;
  std::vector<Edge> edges_;  // each node's edges together, in character order
};

// Brackets the names in `text` (see above); the names in list order.
std::string BracketElementNames(std::string_view text, const std::vector<std::string>& names);

}  // namespace brenvo

#endif  // BRENVO_COMPOSITION_NAME_BRACKETING_H_
