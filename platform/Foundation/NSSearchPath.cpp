/*
 * Gives one decoded folder path: caches for NSCachesDirectory, documents for every other value,
 * creating the folder if needed.
 */
#include "platform/Foundation/NSSearchPath.h"

#include "platform/Foundation/NSFileManager.h"

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory) {
  const auto& manager = NSFileManager::defaultManager();
  const NSURL url =
      directory == NSCachesDirectory ? manager.cachesDirectory() : manager.documentsDirectory();
  return {url.path()};
}
