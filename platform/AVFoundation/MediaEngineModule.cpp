#include "platform/AVFoundation/MediaEngineModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "platform/AVFoundation/MediaEngineRegistry.h"

std::string MediaEngineModule::fileName(const std::string& name) {
  return "libkavri-engine-" + name + ".so";
}

std::optional<std::string> MediaEngineModule::check(const std::string& folder,
                                                    const std::string& name) {
  const auto path = (std::filesystem::path(folder) / fileName(name)).string();
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    return "the " + name + " engine's module " + path + " is missing";
  return std::nullopt;
}

std::optional<std::string> MediaEngineModule::load(const std::string& folder,
                                                   const std::string& name) {
  // One load at a time: the loader's error text is per thread, the registry check and the
  // open must not interleave with another load of the same module.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (MediaEngineRegistry::contains(name)) return std::nullopt;
  if (auto problem = check(folder, name)) return problem;
  const auto path = (std::filesystem::path(folder) / fileName(name)).string();
  // Every symbol resolved now, so a module built against another platform library fails
  // here with the loader's reason instead of in the middle of playback.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return "the " + name + " engine's module " + path +
           " cannot be loaded: " + (reason ? reason : "unknown reason");
  }
  if (!MediaEngineRegistry::contains(name)) {
    dlclose(handle);
    return "the module " + path + " does not hold the " + name + " engine";
  }
  return std::nullopt;
}
