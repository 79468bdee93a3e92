/*
 * Resolves an identifier against the in-memory catalog, then against the files in the Photos
 * folder. The folder is read anew at each lookup, so nothing has to be refreshed when its files
 * change.
 */
#include "platform/Photos/PHPhotoLibrary.h"

#include <filesystem>

#include "platform/Foundation/NSFileManager.h"

PHPhotoLibrary& PHPhotoLibrary::sharedPhotoLibrary() {
  static PHPhotoLibrary library;
  return library;
}

void PHPhotoLibrary::addVideo(const std::string& localIdentifier, const NSURL& url) {
  std::lock_guard lock(mutex_);
  catalog_.insert_or_assign(localIdentifier, url);
}

// Empties the catalog only; videos stored as files are still found.
void PHPhotoLibrary::removeAllVideos() {
  std::lock_guard lock(mutex_);
  catalog_.clear();
}

std::optional<NSURL> PHPhotoLibrary::videoURLForLocalIdentifier(
    const std::string& localIdentifier) const {
  {
    // Held just for the catalog, so a slow folder scan does not block other threads.
    std::lock_guard lock(mutex_);
    if (auto it = catalog_.find(localIdentifier); it != catalog_.end()) return it->second;
  }
  if (localIdentifier.empty() || localIdentifier == "." || localIdentifier == ".." ||
      localIdentifier.find('/') != std::string::npos ||
      localIdentifier.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  auto home = NSFileManager::homeDirectory();
  if (!home) return std::nullopt;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(*home) / "Library" / "Photos";
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    // stem() drops only the last extension: "a.b.mp4" is found as "a.b", not as "a".
    if (it->is_regular_file(error) && it->path().stem() == localIdentifier) {
      return NSURL::fileURLWithPath(it->path().string());
    }
  }
  return std::nullopt;
}
