#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Foundation/NSURL.h"

// The photo library's videos. The application keeps them in the folder
// <home>/Library/Photos, one file per video named after its local identifier with any
// extension ("clip-1.mp4" is "clip-1"); tests add entries to the catalog, which is
// looked up first. Identifiers that would leave the folder ("/", "..", empty) find nothing.
// Safe to call from any thread.
class PHPhotoLibrary {
 public:
  static PHPhotoLibrary& sharedPhotoLibrary();

  void addVideo(const std::string& localIdentifier, const NSURL& url);
  void removeAllVideos();

  // The URL of the video with that identifier; absent when the library holds none.
  std::optional<NSURL> videoURLForLocalIdentifier(const std::string& localIdentifier) const;

 private:
  PHPhotoLibrary() = default;

  mutable std::mutex mutex_;
  std::map<std::string, NSURL> catalog_;
};
