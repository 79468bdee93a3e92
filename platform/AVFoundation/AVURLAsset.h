#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/Foundation/NSURL.h"

// Options of a URL asset. The values are whatever the caller hands over (a map of header
// fields, a list of cookies); the engine reads the ones it understands. Request headers and
// cookies are secrets: nothing here or in the engines writes them to a log.
using AVURLAssetOptions = std::map<std::string, std::any>;

// Header fields to send with every request for the media: a std::map<std::string, std::string>.
inline const std::string AVURLAssetHTTPHeaderFieldsKey = "AVURLAssetHTTPHeaderFieldsKey";
// Cookies to send with every request for the media.
inline const std::string AVURLAssetHTTPCookiesKey = "AVURLAssetHTTPCookiesKey";
inline const std::string AVURLAssetPreferPreciseDurationAndTimingKey =
    "AVURLAssetPreferPreciseDurationAndTimingKey";

// An asset at a URL (a file or a stream). Its contents are what the installed MediaEngine
// finds when it probes the URL.
class AVURLAsset : public AVAsset {
 public:
  static std::shared_ptr<AVURLAsset> URLAssetWithURL(const NSURL& url,
                                                     AVURLAssetOptions options = {});

  const NSURL& URL() const { return url_; }
  const AVURLAssetOptions& options() const { return options_; }

  // Used by make_shared only; call URLAssetWithURL.
  AVURLAsset(NSURL url, AVURLAssetOptions options);

 protected:
  void loadContents(std::function<void(AVAssetContents, NSErrorPtr)> done) override;

 private:
  NSURL url_;
  AVURLAssetOptions options_;
};
