/*
 * Maps engine names to factories in one process-wide table behind a mutex; make looks a factory up
 * under the lock and runs it after releasing the lock.
 */
#include "platform/AVFoundation/MediaEngineRegistry.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, MediaEngineRegistry::Factory, std::less<>> factories;
};

// Built on first use, so a registration made by another file's static initializer finds the table
// ready in whatever order initializers run.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void MediaEngineRegistry::add(const std::string& name, Factory factory) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.factories[name] = std::move(factory);
}

bool MediaEngineRegistry::contains(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.factories.contains(name);
}

std::shared_ptr<MediaEngine> MediaEngineRegistry::make(const std::string& name,
                                                       const MediaEngineOptions& options) {
  Factory factory;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.factories.find(name);
    if (found == r.factories.end()) return nullptr;
    // Copied, because add may replace the entry once the lock is released.
    factory = found->second;
  }
  // Outside the lock: a factory may register or look up engines itself.
  return factory(options);
}
