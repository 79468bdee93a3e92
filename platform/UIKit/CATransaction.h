#pragma once

// Groups layer changes. Outside any transaction a layer change is animated with the
// implicit duration (0.25 s); inside one, with the duration the innermost open transaction
// was given (inheriting its enclosing transaction's until set). Transactions nest; commit
// closes the innermost one. Main queue only.
//
//   CATransaction::begin();
//   CATransaction::setAnimationDuration(0);   // the frame change below is not animated
//   layer->setFrame(bounds);
//   CATransaction::commit();
class CATransaction {
 public:
  static constexpr double kImplicitAnimationDuration = 0.25;

  static void begin();
  // Closes the innermost transaction; without an open one it does nothing.
  static void commit();
  // The duration changes of layers are animated with right now.
  static double animationDuration();
  // Sets the innermost open transaction's duration; outside any transaction it is ignored.
  static void setAnimationDuration(double seconds);
  // How many transactions are open.
  static int depth();
};
