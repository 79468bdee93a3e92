/*
 * Turns a playlist URL into a list of segment bodies: the playlist is fetched through the caller's
 * reader and parsed, then each URI is resolved against it and fetched the same way, one after
 * another. readLocal has the signature of such a reader; it picks plain file access or a curl
 * transfer by the URL's prefix, and both report a failure as an absent body. The size limit
 * applies to each body as it arrives and again to the sum of the segments.
 */
#include "platform/engine/real/hls/HlsSubtitleSegments.h"

#include <curl/curl.h>

#include <fstream>
#include <iterator>

#include "platform/Foundation/NSURL.h"
#include "platform/engine/real/hls/HlsMasterPlaylist.h"
#include "platform/engine/real/hls/HlsMediaPlaylist.h"
#include "platform/net/HttpLayer.h"

namespace {

constexpr std::size_t kLargest = HlsSubtitleSegments::kMaxRendition;

bool isFile(const std::string& url) {
  return url.rfind("file:", 0) == 0;
}

std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* into) {
  auto& body = *static_cast<std::string*>(into);
  // Returning less than was offered makes curl end the transfer with a write error, so an
  // oversized body comes back absent, not cut short.
  if (body.size() + size * count > kLargest) return 0;
  body.append(bytes, size * count);
  return size * count;
}

std::optional<std::string> readFile(const std::string& url) {
  auto parsed = NSURL::URLWithString(url);
  if (!parsed || !parsed->isFileURL()) return std::nullopt;
  std::ifstream file(parsed->path(), std::ios::binary);
  if (!file) return std::nullopt;
  std::string body;
  char buffer[65536];
  // The last, short read sets the fail state, and gcount() still lets its bytes in: 70,000 bytes
  // come as 65,536 and then 4,464.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    body.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (body.size() > kLargest) return std::nullopt;
  }
  return body;
}

std::optional<std::string> readFromLayer(const std::string& url) {
  CURL* curl = curl_easy_init();
  if (!curl) return std::nullopt;
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // The layer retries a stalled upstream itself; this only ends a transfer that it gave up.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // curl reports CURLE_OK for a 404 as well, so the status is checked separately.
  if (result != CURLE_OK || status < 200 || status >= 300) return std::nullopt;
  return body;
}

}  // namespace

std::vector<std::string> HlsSubtitleSegments::read(const std::string& playlistURL,
                                                   const Reader& reader) {
  auto text = reader(playlistURL);
  if (!text) return {};
  auto playlist = HlsMediaPlaylist::parse(*text);
  if (!playlist) return {};
  std::vector<std::string> segments;
  std::size_t total = 0;
  for (const auto& uri : playlist->uris) {
    auto url = HlsMasterPlaylist::resolve(playlistURL, uri);
    if (!url || isFile(*url) != isFile(playlistURL)) continue;
    auto segment = reader(*url);
    if (!segment) continue;
    total += segment->size();
    // Larger than a rendition's text can be: it is dropped, with what was read of it.
    if (total > kMaxRendition) return {};
    segments.push_back(std::move(*segment));
  }
  return segments;
}

std::optional<std::string> HlsSubtitleSegments::readLocal(const std::string& url) {
  if (isFile(url)) return readFile(url);
  const std::string& layer = HttpLayer::shared().address();
  // The slash ends the port: without it, a layer on port 80 would also match port 8080.
  if (url.rfind(layer + "/", 0) != 0) return std::nullopt;
  return readFromLayer(url);
}
