#ifndef BRENVO_COMPOSITION_REFERENCE_SCANNER_H_
#define BRENVO_COMPOSITION_REFERENCE_SCANNER_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace brenvo {

// Finds element references "【name】" left to right, as the pattern "【([^【】]+)】" does:
// brackets do not nest ("【a【b】】" holds only 【b】) and an empty name is no reference.
class ReferenceScanner {
 public:
  struct Reference {
    std::size_t offset;  // of "【"
    std::size_t length;  // of the whole tag
    std::string_view name;
  };

  explicit ReferenceScanner(std::string_view text) : text_(text) {}
  std::optional<Reference> Next();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Whether `text` holds "【" or "】" anywhere.
bool ContainsTagBracket(std::string_view text);

// Number of "【" and "】" in `text`.
std::size_t CountTagBrackets(std::string_view text);

}  // namespace brenvo

#endif  // BRENVO_COMPOSITION_REFERENCE_SCANNER_H_
