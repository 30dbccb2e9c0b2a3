#ifndef BRENVO_CORE_NUMBER_TEXT_H_
#define BRENVO_CORE_NUMBER_TEXT_H_

// The one reading of a whole number typed into a box or kept in a settings text, shared by
// the windows, the command line and the element settings.

#include <cstdint>
#include <string_view>

namespace brenvo {

// The value of the text's leading decimal number: blanks (spaces, tabs) skipped, then an
// optional sign and the digits up to the first other character. No digits give 0; a number
// beyond 64 bits gives the nearest value there is (INT64_MAX, INT64_MIN), never a wrap.
std::int64_t LeadingNumber(std::string_view text);

}  // namespace brenvo

#endif  // BRENVO_CORE_NUMBER_TEXT_H_
