// Assets, compositions and sideloaded subtitle files.
#include "ios/Video/Features/RCTVideoUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include "ios/Video/Features/RCTVideoAssetsUtils.h"
#include "platform/AVFoundation/AVAsyncLoading.h"
#include "platform/Foundation/Diagnostics.h"
#include "platform/Foundation/NSBundle.h"
#include "platform/Foundation/NSFileManager.h"
#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/Photos/PHImageManager.h"

namespace {

constexpr const char* kEmptyVttContent = "WEBVTT\n\n1\n99:59:59.000 --> 99:59:59.001\n.";

// A URL without its query or fragment, which may carry a token.
std::string withoutQuery(const std::string& uri) {
  return uri.substr(0, uri.find_first_of("?#"));
}

// What an error says happened: its reason when it has one, else its description.
std::string errorText(const NSError& error) {
  const std::string reason = error.localizedFailureReason.value_or("");
  return reason.empty() ? error.localizedDescription : reason;
}

bool isHeaderToken(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// The text a header value goes on the wire as: text as it is, a number or a boolean as the
// script writes it (5, 1.5, true); nothing for null, maps and lists.
std::optional<std::string> headerText(const Value& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean() || value.is_number_integer()) return value.dump();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    // A whole number has no fraction in the script's text (2, not 2.0).
    if (number == std::trunc(number) && std::fabs(number) < 1e21) {
      char digits[32];
      const auto end =
          std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed).ptr;
      return std::string(digits, end);
    }
    return value.dump();
  }
  return std::nullopt;
}

// The request headers that may go on the wire: a name that is a header token and a value
// whose text has no CR, LF or NUL, which could otherwise split or end the request.
std::map<std::string, std::string> sendableHeaders(const Value& headers) {
  std::map<std::string, std::string> sendable;
  if (!headers.is_object()) return sendable;
  for (const auto& [name, value] : headers.items()) {
    if (!isHeaderToken(name)) continue;
    auto text = headerText(value);
    if (!text || text->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) continue;
    sendable[name] = std::move(*text);
  }
  return sendable;
}

// The options of a request for `url`: the source's headers, and the cookies that match `url`.
AVURLAssetOptions optionsForURL(const AVURLAssetOptions& base, const NSURL& url) {
  AVURLAssetOptions options;
  if (auto it = base.find(AVURLAssetHTTPHeaderFieldsKey); it != base.end()) {
    options[AVURLAssetHTTPHeaderFieldsKey] = it->second;
  }
  options[AVURLAssetHTTPCookiesKey] =
      NSHTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(url);
  return options;
}

std::string lastPathComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto slash = path.rfind('/');
  return slash == std::string::npos || path == "/" ? path : path.substr(slash + 1);
}

// True when `relative` has a ".." segment, which would leave the search directory.
bool climbsOut(const std::string& relative) {
  std::size_t start = 0;
  while (start <= relative.size()) {
    auto end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (relative.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Inserts the whole of `source` at zero into a new track of `composition`. A failed insert
// leaves no track behind.
bool insertWholeTrack(AVMutableComposition& composition,
                      const std::shared_ptr<AVAssetTrack>& source, CMTime duration,
                      NSErrorPtr* error) {
  auto track = composition.addMutableTrackWithMediaType(source->mediaType());
  if (!track) return false;
  if (track->insertTimeRange(CMTimeRangeMake(kCMTimeZero, duration), source, kCMTimeZero, error)) {
    return true;
  }
  composition.removeTrack(track);
  return false;
}

}  // namespace

std::optional<PreparedAsset> RCTVideoUtils::prepareAsset(const VideoSource& source) {
  if (!source.uri || source.uri->empty()) return std::nullopt;
  const std::string& uri = *source.uri;
  std::optional<NSURL> url;
  if (source.isNetwork || source.isAsset) {
    url = NSURL::URLWithString(uri);
    if (!url) return std::nullopt;
  } else {
    url = NSURL::fileURLWithPath(
        NSBundle::mainBundle().pathForResource(uri, source.type.value_or("")).value_or(""));
  }
  PreparedAsset prepared;
  if (source.isNetwork) {
    if (source.requestHeaders) {
      auto headers = sendableHeaders(*source.requestHeaders);
      if (!headers.empty()) prepared.assetOptions[AVURLAssetHTTPHeaderFieldsKey] = headers;
    }
    prepared.assetOptions = optionsForURL(prepared.assetOptions, *url);
    prepared.asset = AVURLAsset::URLAssetWithURL(*url, prepared.assetOptions);
  } else {
    prepared.asset = AVURLAsset::URLAssetWithURL(*url);
  }
  return prepared;
}

Task<std::shared_ptr<AVAsset>> RCTVideoUtils::preparePHAsset(std::string uri) {
  const std::string identifier = uri.size() > 5 ? uri.substr(5) : std::string();
  auto assets = PHAsset::fetchAssetsWithLocalIdentifiers({identifier}, std::nullopt);
  if (assets.empty()) co_return nullptr;
  PHVideoRequestOptions options;
  options.networkAccessAllowed = true;
  // Named locals: g++ 12 mishandles temporaries inside a co_await expression.
  std::shared_ptr<PHAsset> photo = assets.front();
  assets.clear();
  std::function<void(std::function<void(std::shared_ptr<AVAsset>)>)> request =
      [photo, options](std::function<void(std::shared_ptr<AVAsset>)> done) {
        PHCachingImageManager().requestAVAssetForVideo(
            photo, options,
            [done](std::shared_ptr<AVAsset> asset, PHImageManager::Info) { done(asset); });
      };
  auto awaiter = awaitCompletion<std::shared_ptr<AVAsset>>(std::move(request));
  auto asset = co_await awaiter;
  co_return asset;
}

Task<std::shared_ptr<AVMutableComposition>> RCTVideoUtils::generateMixComposition(
    std::shared_ptr<AVAsset> asset) {
  auto videoTracks = co_await RCTVideoAssetsUtils::getTracks(asset, AVMediaTypeVideo);
  auto audioTracks = co_await RCTVideoAssetsUtils::getTracks(asset, AVMediaTypeAudio);
  auto composition = AVMutableComposition::composition();
  // Each kind goes in when the asset has it: a silent video keeps its picture.
  for (const auto* tracks : {&videoTracks, &audioTracks}) {
    if (!*tracks || (*tracks)->empty()) continue;
    const auto& first = (*tracks)->front();
    insertWholeTrack(*composition, first, first->timeRange().duration, nullptr);
  }
  co_return composition;
}

Task<std::vector<TextTrack>> RCTVideoUtils::getValidTextTracks(
    std::shared_ptr<AVAsset> asset, std::optional<AVURLAssetOptions> assetOptions,
    std::shared_ptr<AVMutableComposition> mixComposition,
    std::optional<std::vector<TextTrack>> textTracks, std::string element) {
  std::vector<TextTrack> valid;
  auto videoTracks = co_await RCTVideoAssetsUtils::getTracks(asset, AVMediaTypeVideo);
  if (!videoTracks || videoTracks->empty() || !textTracks || textTracks->empty()) co_return valid;

  struct Loaded {
    AVAsset::Tracks tracks;
    std::shared_ptr<AVURLAsset> asset;
    TextTrack track;
  };
  std::vector<Loaded> loaded;
  for (const auto& track : *textTracks) {
    std::string lowered = track.uri;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::shared_ptr<AVURLAsset> subtitleAsset;
    if (lowered.starts_with("http")) {
      auto url = NSURL::URLWithString(track.uri);
      if (!url) continue;
      subtitleAsset = AVURLAsset::URLAssetWithURL(
          *url, assetOptions ? optionsForURL(*assetOptions, *url) : AVURLAssetOptions{});
    } else {
      auto url = urlFilePath(track.uri,
                             track.type == "disabled" ? NSCachesDirectory : NSDocumentDirectory);
      if (!url) continue;
      subtitleAsset = AVURLAsset::URLAssetWithURL(*url);
    }
    auto tracks = co_await awaitTracksWithMediaType(subtitleAsset, AVMediaTypeText);
    if (tracks.error) {
      // The track is left out; the script hears why (a file over the size the player reads,
      // a server's status).
      printLine("Error occurred on textTrack load attempt: " + errorText(*tracks.error) + " (" +
                (element.empty() ? std::string() : element + ", ") + "textTracks uri " +
                withoutQuery(track.uri) + ")");
      continue;
    }
    loaded.push_back(Loaded{std::move(tracks.value), subtitleAsset, track});
  }

  for (const auto& entry : loaded) {
    if (entry.tracks.empty()) continue;
    NSErrorPtr error;
    // A failed insert leaves no empty track behind, so the composition's text tracks stay
    // in step with the returned list that selection by index relies on.
    if (insertWholeTrack(*mixComposition, entry.tracks.front(), entry.asset->duration(), &error)) {
      valid.push_back(entry.track);
    } else {
      printLine("Error occurred on textTrack insert attempt: " +
                (error ? error->localizedDescription : std::string("no track could be added")) +
                " (" + (element.empty() ? std::string() : element + ", ") + "textTracks uri " +
                withoutQuery(entry.track.uri) + ")");
    }
  }
  if (!valid.empty()) {
    if (auto empty = createEmptyVttFile()) valid.push_back(*empty);
  }
  co_return valid;
}

std::optional<TextTrack> RCTVideoUtils::createEmptyVttFile() {
  const auto& manager = NSFileManager::defaultManager();
  const std::string path =
      manager.cachesDirectory().URLByAppendingPathComponent("empty.vtt").path();
  if (!manager.fileExistsAtPath(path) && !manager.writeData(kEmptyVttContent, path, nullptr)) {
    return std::nullopt;
  }
  return TextTrack(Value{
      {"language", "disabled"}, {"title", "EmptyVttFile"}, {"type", "text/vtt"}, {"uri", path}});
}

std::optional<NSURL> RCTVideoUtils::urlFilePath(const std::string& filepath,
                                                NSSearchPathDirectory searchPath) {
  if (filepath.find("file://") != std::string::npos) return NSURL::URLWithString(filepath);
  const auto directories = NSSearchPathForDirectoriesInDomains(searchPath);
  const std::string marker = searchPath == NSCachesDirectory ? "Library/Caches/" : "Documents";
  std::string relative = lastPathComponent(filepath);
  if (auto first = filepath.find(marker); first != std::string::npos) {
    const auto start = first + marker.size();
    const auto next = filepath.find(marker, start);
    relative = filepath.substr(start, next == std::string::npos ? std::string::npos : next - start);
  }
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  // A path from the script must not reach outside the directory it is looked up in.
  if (directories.empty() || climbsOut(relative)) return std::nullopt;
  const std::string fullPath = directories.front() + "/" + relative;
  if (!NSFileManager::defaultManager().fileExistsAtPath(fullPath)) return std::nullopt;
  return NSURL::fileURLWithPath(fullPath);
}

Task<std::shared_ptr<AVVideoComposition>> RCTVideoUtils::generateVideoComposition(
    std::shared_ptr<AVAsset> asset, std::shared_ptr<CIFilter> filter) {
  using Result = std::pair<std::shared_ptr<AVVideoComposition>, NSErrorPtr>;
  AVVideoComposition::FilteringHandler handler =
      [filter](AVAsynchronousCIImageFilteringRequest& request) {
        const auto& source = request.sourceImage();
        if (!source)
          return request.finishWithError(NSError::make("CIFilterErrorDomain", 1, "No frame"));
        filter->setValue(source->imageByClampingToExtent(), kCIInputImageKey);
        auto output = filter->outputImage();
        // A filter that makes nothing leaves the frame as it was rather than unanswered.
        request.finishWithImage(output ? output->imageByCroppingToRect(source->extent()) : source,
                                nullptr);
      };
  // Named locals: g++ 12 mishandles temporaries inside a co_await expression.
  std::function<void(std::function<void(Result)>)> make =
      [asset, handler](std::function<void(Result)> done) {
        AVVideoComposition::videoCompositionWithAsset(
            asset, handler, [done](std::shared_ptr<AVVideoComposition> made, NSErrorPtr error) {
              done(Result{std::move(made), std::move(error)});
            });
      };
  auto awaiter = awaitCompletion<Result>(std::move(make));
  Result made = co_await awaiter;
  if (made.second) co_return nullptr;
  co_return made.first;
}
