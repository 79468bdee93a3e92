/*
 * Builds one fixed table that pairs a script property name and its value type with a function
 * writing the converted value to the view or its layer. The table is made on the first call and
 * shared afterwards, so a pointer got from a lookup stays valid for the rest of normal program
 * execution.
 */
#include "runtime/ElementViewProperties.h"

namespace {

// `T` has to be the type that conversion to `type` yields: on a mismatch get_if gives null and the
// view is silently left as it was. Colours use std::optional, so an absent colour still reaches
// its setter.
template <class T>
PropDeclaration viewProp(std::string name, PropType type, void (*apply)(UIView&, const T&)) {
  return PropDeclaration{std::move(name), type,
                         [apply](UIView& view, const ConvertedValue& value) {
                           if (const auto* typed = std::get_if<T>(&value)) apply(view, *typed);
                         },
                         std::nullopt};
}

}  // namespace

const std::vector<PropDeclaration>& ElementViewProperties::declarations() {
  static const std::vector<PropDeclaration> declarations{
      viewProp<std::optional<UIColor>>(
          "backgroundColor", PropType::Color,
          [](UIView& view, const std::optional<UIColor>& color) { view.setBackgroundColor(color); }),
      viewProp<std::optional<UIColor>>("borderColor", PropType::Color,
                                       [](UIView& view, const std::optional<UIColor>& color) {
                                         view.layer()->setBorderColor(color);
                                       }),
      viewProp<double>("borderWidth", PropType::Number,
                       [](UIView& view, const double& width) { view.layer()->setBorderWidth(width); }),
      viewProp<double>(
          "cornerRadius", PropType::Number,
          [](UIView& view, const double& radius) { view.layer()->setCornerRadius(radius); }),
      viewProp<double>("alpha", PropType::Number,
                       [](UIView& view, const double& alpha) { view.setAlpha(alpha); }),
      viewProp<bool>("hidden", PropType::Boolean,
                     [](UIView& view, const bool& hidden) { view.setHidden(hidden); }),
      viewProp<bool>("clipsToBounds", PropType::Boolean,
                     [](UIView& view, const bool& clips) { view.setClipsToBounds(clips); }),
      viewProp<double>(
          "zPosition", PropType::Number,
          [](UIView& view, const double& position) { view.layer()->setZPosition(position); }),
  };
  return declarations;
}

// Compares names exactly, case included, so "borderwidth" finds nothing although "borderWidth" is
// declared.
const PropDeclaration* ElementViewProperties::find(const std::string& name) {
  for (const auto& declaration : declarations()) {
    if (declaration.name == name) return &declaration;
  }
  return nullptr;
}
