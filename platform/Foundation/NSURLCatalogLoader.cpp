/*
 * Answers loads from a table of prepared data and errors keyed by the exact URL text, and records
 * each request, found or not. The latest serve or fail for a URL wins.
 */
#include "platform/Foundation/NSURLCatalogLoader.h"

void NSURLCatalogLoader::serve(const std::string& url, NSData data) {
  std::lock_guard lock(mutex_);
  catalog_[url] = std::move(data);
}

void NSURLCatalogLoader::fail(const std::string& url, NSErrorPtr error) {
  std::lock_guard lock(mutex_);
  catalog_[url] = std::move(error);
}

void NSURLCatalogLoader::load(const NSURL& url, Completion done) {
  std::variant<NSData, NSErrorPtr> answer =
      NSError::make(NSURLErrorDomain, NSURLErrorFileDoesNotExist,
                    "The requested URL was not found on this server.");
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(url.absoluteString());
    if (auto it = catalog_.find(url.absoluteString()); it != catalog_.end()) answer = it->second;
  }
  // The answer is a copy and the lock is already released, so `done` can call back into the loader
  // without a deadlock.
  if (auto* error = std::get_if<NSErrorPtr>(&answer)) return done({}, *error);
  done(std::get<NSData>(std::move(answer)), nullptr);
}

std::vector<std::string> NSURLCatalogLoader::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}
