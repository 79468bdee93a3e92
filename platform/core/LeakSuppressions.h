#pragma once

// The libraries whose own allocations the leak checker of the sanitized build ignores
// (see LeakSuppressions.cpp for each one's reason). The list is compiled into a program
// only when something refers to this flag: every file that uses one of those libraries
// does, with KAVRI_USES_LEAK_SUPPRESSIONS.
extern const bool kLeakSuppressionsLinked;

#define KAVRI_USES_LEAK_SUPPRESSIONS                                             \
  [[maybe_unused, gnu::used]] static const bool* const kLeakSuppressionsAnchor = \
      &kLeakSuppressionsLinked
