#pragma once

#include <memory>

#include "platform/UIKit/UIPressType.h"

// An object of the responder chain. Each kind answers the next responder as on the
// device: a view its view controller (when it is that controller's root view) or its
// superview; a view controller its view's superview or the controller presenting it; a
// window its scene; a scene the application; the application its delegate when that is
// a responder. The chain holds nothing strongly: every link is looked up when asked.
class UIResponder {
 public:
  virtual ~UIResponder() = default;
  virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }
  // A press of the remote's button `type` reaching this responder (UIApplication::sendPress).
  // The base passes it on to the next responder; a responder that acts on it does not.
  virtual void pressesBegan(UIPressType type) {
    if (auto next = nextResponder()) next->pressesBegan(type);
  }
};
