/*
 * Locates the application's folder and turns resource names into paths or file URLs below it.
 * URLForResource relies on pathForResource, which builds on resourcePath and through it on
 * bundlePath. A path given to setMainBundlePath wins there over the executable's folder; it is
 * shared by the process and guarded by a mutex, so a change takes effect at the next lookup.
 */
#include "platform/Foundation/NSBundle.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/Foundation/NSFileManager.h"

namespace {

std::mutex bundleMutex;
std::string overridePath;

std::string executableFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path(error).string();
  return executable.parent_path().string();
}

}  // namespace

NSBundle& NSBundle::mainBundle() {
  static NSBundle bundle;
  return bundle;
}

void NSBundle::setMainBundlePath(const std::string& path) {
  std::lock_guard lock(bundleMutex);
  overridePath = path;
}

std::string NSBundle::bundlePath() const {
  {
    std::lock_guard lock(bundleMutex);
    if (!overridePath.empty()) return overridePath;
  }
  // Worked out at the first call that finds no override, then kept, so a later change of the
  // current directory does not move the bundle.
  static const std::string folder = executableFolder();
  return folder;
}

std::string NSBundle::resourcePath() const {
  return (std::filesystem::path(bundlePath()) / "resources").string();
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name,
                                                     const std::string& type) const {
  const std::string file = type.empty() ? name : name + "." + type;
  // An empty name is refused even with a type, so "" with "png" does not find ".png".
  if (name.empty() || file == "." || file == ".." || file.find('/') != std::string::npos) {
    return std::nullopt;
  }
  const std::string path = resourcePath() + "/" + file;
  if (!NSFileManager::defaultManager().fileExistsAtPath(path)) return std::nullopt;
  return path;
}

std::optional<NSURL> NSBundle::URLForResource(const std::string& name,
                                              const std::string& extension) const {
  const auto path = pathForResource(name, extension);
  if (!path) return std::nullopt;
  return NSURL::fileURLWithPath(*path);
}
