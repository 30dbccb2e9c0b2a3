#include "library/declaration.h"

#include <charconv>

#include "core/split_text.h"

namespace brenvo {
namespace {

int LeadingInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  return error == std::errc() ? value : 0;
}

}  // namespace

std::vector<FieldDeclaration> ParseDeclaration(std::string_view declaration) {
  std::vector<FieldDeclaration> fields;
  for (std::string_view item : SplitTextViews(declaration, "；")) {
    const std::vector<std::string_view> parts = SplitTextViews(item, "，");
    FieldDeclaration field;
    if (!parts.empty()) field.name = std::string(parts[0]);
    const int code = parts.size() > 1 ? LeadingInteger(parts[1]) : 10;
    field.type =
        code >= 1 && code <= 12 && code != 9 ? static_cast<FieldType>(code) : FieldType::kText;
    field.width = parts.size() > 2 ? LeadingInteger(parts[2]) : 0;
    fields.push_back(std::move(field));
  }
  return fields;
}

bool IsLongField(FieldType type) {
  return type == FieldType::kLongText || type == FieldType::kBinary;
}

bool IsNumericField(FieldType type) {
  switch (type) {
    case FieldType::kByte:
    case FieldType::kShortInteger:
    case FieldType::kInteger:
    case FieldType::kLongInteger:
    case FieldType::kSingle:
    case FieldType::kDouble:
    case FieldType::kBoolean:
      return true;
    default:
      return false;
  }
}

}  // namespace brenvo
