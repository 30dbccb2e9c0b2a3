#include "workbench/parameter_preview.h"

#include "composition/generated_values.h"

namespace brenvo {

std::string ParameterPreviewHeading(bool element_shown) {
  return std::string("***** ") +
         (element_shown ? "下面是当前元素的随机调用预览" : "下面是当前参数设置的随机调用预览") +
         " ******\r\n\r\n";
}

std::string ParameterPreview(ElementKind kind, const ElementSettings& settings, bool element_shown,
                             Random& random) {
  std::string text = ParameterPreviewHeading(element_shown);
  if (kind == ElementKind::kContentBlocks) return text;
  const EffectiveElementSettings effective = EffectiveSettings(kind, settings);
  std::string expression;
  if (const auto* time = std::get_if<DateTimeSettings>(&effective)) {
    expression = time->expressions[random.Below(time->expressions.size())];
  }
  static const ElementValueGenerator generator;
  return text + generator.ValueOf(effective, expression, random);
}

std::string ParameterPreview(ElementKind kind, const ElementSettings& settings,
                             bool element_shown) {
  static Random random = [] {
    Random seeded;
    seeded.SeedFromClock();
    return seeded;
  }();
  return ParameterPreview(kind, settings, element_shown, random);
}

}  // namespace brenvo
