#pragma once

#include <memory>

// An object of the responder chain. Each kind answers the next responder as on the
// device: a view its view controller (when it is that controller's root view) or its
// superview; a view controller its view's superview or the controller presenting it; a
// window its scene; a scene the application; the application its delegate when that is
// a responder. The chain holds nothing strongly: every link is looked up when asked.
class UIResponder {
 public:
  virtual ~UIResponder() = default;
  virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }
};
