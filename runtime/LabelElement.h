#pragma once

#include <optional>
#include <string>

#include "host/ElementLiveness.h"
#include "host/ScriptRuntime.h"
#include "platform/UIKit/UILabel.h"

// The script's text label ("UILabel"): its properties as the script sets them.
//
//   text           string   Unicode; null: none
//   fontSize       number   points (default 17); not positive or not finite: 17
//   fontWeight     string   "ultraLight" ... "regular" (default) ... "black"; another: regular
//   textColor      colour   default black
//   textAlignment  string   "natural" (default), "left", "center", "right", "justified"
//   numberOfLines  number   default 1; 0: as many as fit the frame
//
// It sends no events, so it does not keep the application running. Main queue only.
class LabelElement : public UILabel, public ElementView, public ElementLiveness {
 public:
  bool canStillSendEvents() const override { return false; }

  void setScriptText(const std::optional<std::string>& text) { setText(text.value_or("")); }
  void setFontSize(double size);
  void setFontWeight(const std::optional<std::string>& weight);
  void setScriptTextColor(const std::optional<UIColor>& color) {
    setTextColor(color.value_or(UIColor::blackColor()));
  }
  void setScriptTextAlignment(const std::optional<std::string>& alignment);
  void setScriptNumberOfLines(double lines);
};
