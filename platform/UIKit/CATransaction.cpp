/*
 * Keeps a stack of durations, one per open transaction, whose top applies to layer changes. An
 * empty stack means the implicit duration.
 */
#include "platform/UIKit/CATransaction.h"

#include <vector>

#include "platform/core/Dispatch.h"

namespace {
// The durations of the open transactions, innermost last.
std::vector<double>& openTransactions() {
  static std::vector<double> stack;
  return stack;
}
}  // namespace

void CATransaction::begin() {
  assertMainQueue();
  // Read before the push, so the new entry starts with the enclosing duration: begun inside a
  // transaction set to 0, it starts at 0 and not at 0.25.
  openTransactions().push_back(animationDuration());
}

void CATransaction::commit() {
  assertMainQueue();
  if (!openTransactions().empty()) openTransactions().pop_back();
}

double CATransaction::animationDuration() {
  const auto& stack = openTransactions();
  return stack.empty() ? kImplicitAnimationDuration : stack.back();
}

void CATransaction::setAnimationDuration(double seconds) {
  assertMainQueue();
  if (!openTransactions().empty()) openTransactions().back() = seconds;
}

int CATransaction::depth() {
  return static_cast<int>(openTransactions().size());
}
