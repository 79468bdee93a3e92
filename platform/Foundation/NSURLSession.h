#pragma once

#include <functional>
#include <memory>

#include "platform/Foundation/NSURLLoader.h"

// The shared URL session: fetches the whole contents of a URL.
//   - "file" URLs are read from disk on the background queue;
//   - "data" URLs give the bytes they carry (decoded on the background queue);
//   - "http" and "https" URLs go through the installed NSURLLoader (none installed: every
//     request fails with NSURLErrorNotConnectedToInternet);
//   - any other scheme fails with NSURLErrorUnsupportedURL.
// Safe to call from any thread. The completion always runs on the main queue, never inside
// the call, exactly once, with the data (error null) or an error.
class NSURLSession {
 public:
  using DataCompletion = std::function<void(NSData data, NSErrorPtr error)>;

  static NSURLSession& sharedSession();

  // Installs the loader of http(s) URLs (null removes it). The tests install a catalog.
  static void setHTTPLoader(std::shared_ptr<NSURLLoader> loader);
  static std::shared_ptr<NSURLLoader> httpLoader();

  void dataTaskWithURL(const NSURL& url, DataCompletion completion) const;

 private:
  NSURLSession() = default;
};
