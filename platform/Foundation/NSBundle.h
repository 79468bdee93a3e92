#pragma once

#include <optional>
#include <string>

#include "platform/Foundation/NSURL.h"

// The application's bundle: the folder that holds the running executable, with its
// resources in the "resources" folder beside it. Safe to call from any thread.
class NSBundle {
 public:
  static NSBundle& mainBundle();

  // Makes `path` the main bundle's folder (tests point it at a folder they fill); the empty
  // string goes back to the executable's folder.
  static void setMainBundlePath(const std::string& path);

  std::string bundlePath() const;
  // bundlePath()/resources
  std::string resourcePath() const;

  // The resource "name.extension" (just "name" when `extension` is empty); absent when it
  // does not exist. Names that would leave the resources folder (containing "/", or "." and
  // ".." themselves) are absent too.
  std::optional<std::string> pathForResource(const std::string& name,
                                             const std::string& type) const;
  std::optional<NSURL> URLForResource(const std::string& name, const std::string& extension) const;

 private:
  NSBundle() = default;
};
