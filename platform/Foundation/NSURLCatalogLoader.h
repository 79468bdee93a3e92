#pragma once

#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/Foundation/NSURLLoader.h"

// A network made of a catalog: each URL string answers its bytes or its error; any other URL
// answers NSURLErrorFileDoesNotExist, as a server answers 404. Answers are immediate, so on
// the test loop a fetch completes after the background job and one main-queue hop. Records
// every URL requested, in order. Safe to use from any thread.
class NSURLCatalogLoader : public NSURLLoader {
 public:
  void serve(const std::string& url, NSData data);
  void fail(const std::string& url, NSErrorPtr error);

  void load(const NSURL& url, Completion done) override;

  std::vector<std::string> requests() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::variant<NSData, NSErrorPtr>> catalog_;
  std::vector<std::string> requests_;
};
