#pragma once

#include <memory>

// Something attached to an item that receives its media as it plays (subtitle text,
// timed metadata). The item owns its outputs.
class AVPlayerItemOutput : public std::enable_shared_from_this<AVPlayerItemOutput> {
 public:
  virtual ~AVPlayerItemOutput() = default;
};
