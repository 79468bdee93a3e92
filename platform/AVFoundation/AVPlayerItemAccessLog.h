#pragma once

#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/AVFoundation/AVPlayerItemAccessLogEvent.h"

// A snapshot of an item's access log, oldest event first. The item only ever appends to its
// log, so a snapshot shares the item's events (the first `count` of them) instead of copying
// them: taking one costs the same however long the log has grown.
class AVPlayerItemAccessLog {
 public:
  using Log = std::deque<AVPlayerItemAccessLogEvent>;

  // The events of the snapshot. Indexes, not the log's own iterators: the item may append
  // while a snapshot is read.
  class Events {
   public:
    class const_iterator {
     public:
      using iterator_category = std::random_access_iterator_tag;
      using value_type = AVPlayerItemAccessLogEvent;
      using difference_type = std::ptrdiff_t;
      using pointer = const AVPlayerItemAccessLogEvent*;
      using reference = const AVPlayerItemAccessLogEvent&;
      const_iterator(const Log* log, std::size_t index) : log_(log), index_(index) {}
      reference operator*() const { return (*log_)[index_]; }
      pointer operator->() const { return &(*log_)[index_]; }
      const_iterator& operator++() {
        ++index_;
        return *this;
      }
      bool operator==(const const_iterator& other) const { return index_ == other.index_; }

     private:
      const Log* log_;
      std::size_t index_;
    };

    Events(std::shared_ptr<const Log> log, std::size_t count)
        : log_(std::move(log)), count_(count) {}
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const AVPlayerItemAccessLogEvent& operator[](std::size_t i) const { return (*log_)[i]; }
    const AVPlayerItemAccessLogEvent& front() const { return (*log_)[0]; }
    const AVPlayerItemAccessLogEvent& back() const { return (*log_)[count_ - 1]; }
    const_iterator begin() const { return {log_.get(), 0}; }
    const_iterator end() const { return {log_.get(), count_}; }

   private:
    std::shared_ptr<const Log> log_;
    std::size_t count_;
  };

  AVPlayerItemAccessLog(std::shared_ptr<const Log> log, std::size_t count)
      : events_(std::move(log), count) {}

  const Events& events() const { return events_; }

 private:
  Events events_;
};
