#pragma once

#include "host/ElementLiveness.h"
#include "host/ScriptRuntime.h"
#include "platform/UIKit/UIView.h"

// The script's plain view ("UIView"): a box with the view properties every element has
// (ElementViewProperties), and a parent for other elements. It sends no events, so it does
// not keep the application running. Main queue only.
class ViewElement : public UIView, public ElementView, public ElementLiveness {
 public:
  bool canStillSendEvents() const override { return false; }
};
