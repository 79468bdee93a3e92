#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Foundation/NSError.h"

// The whole body of a file from a server that does not answer byte ranges, as the HTTP
// layer fetches it once (see HttpLayerLoad): bytes are appended in order as they arrive, and
// every reader's range is served from them, a reader whose bytes have not come yet waiting
// for them. Thread-safe: the fetching thread appends while the layer's other connection
// threads send.
class HttpHeldBody {
 public:
  using Send = std::function<bool(std::string_view)>;

  HttpHeldBody(std::uint64_t total, std::string contentType)
      : total_(total), contentType_(std::move(contentType)) {}

  std::uint64_t total() const { return total_; }
  const std::string& contentType() const { return contentType_; }
  std::uint64_t size() const;

  // Bytes that follow those held (bytes past the total are dropped).
  void append(std::string_view bytes);
  // No more bytes come: the body is whole, or its fetch failed with `error` where it stands.
  void finish(NSErrorPtr error);
  // Whether the fetch failed before `end`: the bytes before it can be had, the rest cannot.
  bool failedBefore(std::uint64_t end) const;

  // Sends bytes [first, end) to `send` as they come. False when the reader went, or the
  // fetch failed before `end` (the reader got what there was).
  bool sendRange(std::uint64_t first, std::uint64_t end, const Send& send) const;

 private:
  const std::uint64_t total_;
  const std::string contentType_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::string bytes_;
  bool finished_ = false;
  NSErrorPtr error_;
};
