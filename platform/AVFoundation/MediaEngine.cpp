/*
 * Keeps the process-wide engine in one static pointer, which the accessors below share without a
 * lock.
 */
#include "platform/AVFoundation/MediaEngine.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::shared_ptr<MediaEngine>& installed() {
  static std::shared_ptr<MediaEngine> engine;
  return engine;
}

}  // namespace

MediaEngine& MediaEngine::current() {
  auto& engine = installed();
  if (!engine) {
    std::fprintf(stderr, "No MediaEngine installed: call MediaEngine::setCurrent first.\n");
    std::abort();
  }
  // The reference stays valid only while something owns the engine, and setCurrent drops the owner
  // kept here.
  return *engine;
}

bool MediaEngine::hasCurrent() {
  return installed() != nullptr;
}

void MediaEngine::setCurrent(std::shared_ptr<MediaEngine> engine) {
  installed() = std::move(engine);
}
