#include "workbench/parameter_preview.h"

namespace brenvo {

std::string ParameterPreviewHeading(bool element_shown) {
  return std::string("***** ") +
         (element_shown ? "下面是当前元素的随机调用预览" : "下面是当前参数设置的随机调用预览") +
         " ******\r\n\r\n";
}

std::string ParameterPreview(ElementKind kind, const ElementSettings& settings,
                             bool element_shown, Random& random) {
  (void)kind;
  (void)settings;
  (void)random;
  return ParameterPreviewHeading(element_shown);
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
