/*
 * Fetches the whole contents of a URL by a route chosen from its scheme: the disk, the URL's own
 * text, or the installed loader. dataTaskWithURL queues the work on the global queue, and each job
 * there ends in deliverOnMain, which carries the outcome to the main queue. An unsupported scheme
 * needs no work and goes to the main queue directly. The state that calls share is the installed
 * loader, guarded by loaderMutex.
 */
#include "platform/Foundation/NSURLSession.h"

#include <mutex>

#include "platform/Foundation/DataURL.h"
#include "platform/Foundation/NSFileManager.h"
#include "platform/core/Dispatch.h"

namespace {

std::mutex loaderMutex;
std::shared_ptr<NSURLLoader>& installedLoader() {
  static std::shared_ptr<NSURLLoader> loader;
  return loader;
}

// The lambda is mutable so that the captured bytes can be moved on into the completion; in a const
// lambda the move would quietly copy them.
void deliverOnMain(const NSURLSession::DataCompletion& completion, NSData data, NSErrorPtr error) {
  DispatchQueue::main().async([completion, data = std::move(data), error]() mutable {
    completion(std::move(data), error);
  });
}

}  // namespace

NSURLSession& NSURLSession::sharedSession() {
  static NSURLSession session;
  return session;
}

void NSURLSession::setHTTPLoader(std::shared_ptr<NSURLLoader> loader) {
  std::lock_guard lock(loaderMutex);
  installedLoader() = std::move(loader);
}

// Hands out a copy of the pointer taken under the lock, so a loader that is replaced during a
// fetch stays alive until that job lets go of it.
std::shared_ptr<NSURLLoader> NSURLSession::httpLoader() {
  std::lock_guard lock(loaderMutex);
  return installedLoader();
}

void NSURLSession::dataTaskWithURL(const NSURL& url, DataCompletion completion) const {
  const std::string scheme = url.scheme();
  if (scheme == "file") {
    DispatchQueue::global().async([path = url.path(), completion = std::move(completion)] {
      auto bytes = NSFileManager::defaultManager().contentsAtPath(path);
      if (!bytes) {
        return deliverOnMain(completion, {},
                             NSError::make(NSCocoaErrorDomain, 260,
                                           "The file couldn't be opened because there is no such "
                                           "file."));
      }
      deliverOnMain(completion, NSDataFromString(*bytes), nullptr);
    });
    return;
  }
  if (scheme == "data") {
    // The URL carries its bytes itself; decoding a large one is work for the background.
    DispatchQueue::global().async(
        [text = url.absoluteString(), completion = std::move(completion)] {
          auto bytes = dataURLContents(text);
          if (!bytes) {
            return deliverOnMain(completion, {},
                                 NSError::make(NSURLErrorDomain, NSURLErrorBadURL, "bad URL"));
          }
          deliverOnMain(completion, std::move(*bytes), nullptr);
        });
    return;
  }
  if (scheme != "http" && scheme != "https") {
    DispatchQueue::main().async([completion = std::move(completion)] {
      completion({}, NSError::make(NSURLErrorDomain, NSURLErrorUnsupportedURL, "unsupported URL"));
    });
    return;
  }
  DispatchQueue::global().async([url, completion = std::move(completion)] {
    // The loader is looked up when the job runs, not when the fetch was asked for, so one
    // installed in between is used.
    auto loader = httpLoader();
    if (!loader) {
      return deliverOnMain(completion, {},
                           NSError::make(NSURLErrorDomain, NSURLErrorNotConnectedToInternet,
                                         "The Internet connection appears to be offline."));
    }
    loader->load(url, [completion](NSData data, NSErrorPtr error) {
      // On an error the bytes are dropped, even if the loader passed some along.
      deliverOnMain(completion, error ? NSData{} : std::move(data), error);
    });
  });
}
