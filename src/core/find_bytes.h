#ifndef BRENVO_CORE_FIND_BYTES_H_
#define BRENVO_CORE_FIND_BYTES_H_

#include <cstddef>
#include <string_view>

namespace brenvo {

// The offset of the first occurrence of `needle` in `hay` at or after `from`, or npos (an
// empty needle is found at `from` when from <= hay.size()). The same answer as
// std::string_view::find, several times faster on the short needles of Chinese words in
// UTF-8 text, whose lead bytes recur everywhere: sixteen places are tested at once for the
// needle's first and last byte, and only places where both match are compared whole.
std::size_t FindBytes(std::string_view hay, std::string_view needle, std::size_t from = 0);

// The offset of the last occurrence of `needle` in `hay` that starts at or before `before`,
// or npos: the answer of std::string_view::rfind, without a call per place.
std::size_t RFindBytes(std::string_view hay, std::string_view needle,
                       std::size_t before = std::string_view::npos);

}  // namespace brenvo

#endif  // BRENVO_CORE_FIND_BYTES_H_
