#pragma once

// The libraries whose own allocations the leak checker of the sanitized build ignores
// (see LeakSuppressions.cpp for each one's reason). The sanitizers' runtime reads the list
// from the executable only, so every executable compiles it in (CMakeLists.txt); every file
// that uses one of those libraries refers to this flag with KAVRI_USES_LEAK_SUPPRESSIONS, so
// that a program built without the list does not link.
extern const bool kLeakSuppressionsLinked;

#define KAVRI_USES_LEAK_SUPPRESSIONS                                             \
  [[maybe_unused, gnu::used]] static const bool* const kLeakSuppressionsAnchor = \
      &kLeakSuppressionsLinked
