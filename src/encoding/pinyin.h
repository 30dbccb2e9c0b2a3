#ifndef BRENVO_ENCODING_PINYIN_H_
#define BRENVO_ENCODING_PINYIN_H_

#include <string>
#include <string_view>

namespace brenvo {

// The pinyin reading of the first character of `character`: its first reading in lower
// case without tone (initial then final, ü written v), for a character of GB2312's
// Chinese-character area; empty for every other character and for an empty text.
std::string HanziPinyin(std::string_view character);

}  // namespace brenvo

#endif  // BRENVO_ENCODING_PINYIN_H_
