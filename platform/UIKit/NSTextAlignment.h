#pragma once

#include <optional>
#include <string>

// How the lines of a text sit across its width. Natural is left for text that reads left to
// right and right for text that reads right to left.
enum class NSTextAlignment { Left, Center, Right, Justified, Natural };

// The alignment named `name` ("left", "center", "right", "justified", "natural"); absent for
// any other text.
std::optional<NSTextAlignment> NSTextAlignmentNamed(const std::string& name);
