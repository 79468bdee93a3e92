#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Foundation/NSHTTPCookie.h"
#include "platform/Foundation/NSURL.h"

class AVURLAsset;
class HttpLayerLoad;

// Where the FFmpeg libraries read an asset from, copied out of the asset on the main queue so
// that a worker can open it. Header fields and cookies are secrets: nothing that holds a
// source writes them to a log.
struct FfmpegSource {
  enum class Kind { File, Network, Unsupported };

  Kind kind = Kind::Unsupported;
  NSURL url;
  // What avformat opens: "file:" and the decoded path for a file URL, the URL otherwise.
  std::string location;
  // Header fields to send (names and values that would break the request are left out).
  std::map<std::string, std::string> headers;
  // The asset's cookies that go with a request for its URL.
  std::vector<NSHTTPCookie> cookies;
  // A network source read through this load of the HTTP layer (one the playback already
  // reads through, whose bytes it shares); a load of its own when null.
  std::shared_ptr<HttpLayerLoad> load;

  // The source of `asset`: its URL and, for http and https, its header fields and the
  // cookies of its options. Main queue.
  static FfmpegSource fromAsset(const AVURLAsset& asset);

  static FfmpegSource fromURL(const NSURL& url);
};
