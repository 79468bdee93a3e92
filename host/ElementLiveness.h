#pragma once

// A view of an element that can tell whether it may still send an event without being
// asked (a load or a seek under way, media playing). While it may, it keeps the application
// running; a view that does not implement this keeps it running for as long as it is shown.
// Main queue only.
class ElementLiveness {
 public:
  virtual ~ElementLiveness() = default;
  virtual bool canStillSendEvents() const = 0;
};
