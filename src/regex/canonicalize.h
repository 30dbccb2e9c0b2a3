#ifndef BRENVO_REGEX_CANONICALIZE_H_
#define BRENVO_REGEX_CANONICALIZE_H_

// Case-insensitive matching as ECMAScript 3 defines it: two characters are equal when their
// Canonicalize values are, and Canonicalize maps a character to its upper case when that is a
// single character, except that a character past ASCII never maps into ASCII (so "ſ" and the
// Kelvin sign stay apart from "s" and "k"). Characters outside the BMP keep their case.

#include "regex/char_set.h"

namespace brenvo {

char32_t Canonicalize(char32_t c);

// Every character whose Canonicalize value is that of a member of `set`: what a class
// matches when case is ignored.
CharSet CaseClosure(const CharSet& set);

}  // namespace brenvo

#endif  // BRENVO_REGEX_CANONICALIZE_H_
