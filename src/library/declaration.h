#ifndef BRENVO_LIBRARY_DECLARATION_H_
#define BRENVO_LIBRARY_DECLARATION_H_

// The table declaration of a library: fields separated by "；", each field
// name "，" type code "，" width.

#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

enum class FieldType : int {
  kByte = 1,
  kShortInteger = 2,
  kInteger = 3,
  kLongInteger = 4,
  kSingle = 5,
  kDouble = 6,
  kBoolean = 7,
  kDateTime = 8,
  kText = 10,
  kBinary = 11,
  kLongText = 12,
};

struct FieldDeclaration {
  std::string name;
  FieldType type = FieldType::kText;
  int width = 0;  // for text, the maximum length in bytes; not enforced
};

// Codes 9, below 1 and above 12 (and text that is no number) mean text; a missing width is 0.
std::vector<FieldDeclaration> ParseDeclaration(std::string_view declaration);

// Long text and binary fields live in the companion file; the others in the database file.
bool IsLongField(FieldType type);
bool IsNumericField(FieldType type);

inline constexpr std::string_view kTemplateDeclaration = "模板名，10，100；模板内容，12";
inline constexpr std::string_view kElementDeclaration =
    "元素名，10，100；元素内容，12；元素类型，1；元素参数，10，200；资源参数，11";

}  // namespace brenvo

#endif  // BRENVO_LIBRARY_DECLARATION_H_
