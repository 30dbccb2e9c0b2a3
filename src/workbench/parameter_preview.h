#ifndef BRENVO_WORKBENCH_PARAMETER_PREVIEW_H_
#define BRENVO_WORKBENCH_PARAMETER_PREVIEW_H_
// The content box of a generated-value element shows one value made from the settings as
// they stand, under a heading that says whether a stored element is shown or a setting was
// just changed.
#include <string>

#include "composition/element.h"
#include "core/random.h"

namespace brenvo {

std::string ParameterPreviewHeading(bool element_shown);
std::string ParameterPreview(ElementKind kind, const ElementSettings& settings, bool element_shown,
                             Random& random);
// With a random source of the program's own, seeded from the clock.
std::string ParameterPreview(ElementKind kind, const ElementSettings& settings, bool element_shown);

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_PARAMETER_PREVIEW_H_
