#pragma once

#include <functional>
#include <optional>
#include <string>

// Where the log lines of the libraries the real engine runs (FFmpeg's and mpv's warnings and
// errors) go: to the handler the application installs (the component's log, at debug level),
// never to standard error. The handler is called on the libraries' own threads. Every line loses
// the query strings of the URLs in it first: queries carry signed tokens. Without a handler the
// lines are dropped.
namespace EngineLibraryLog {

// Installs `handler` (may be empty) and takes FFmpeg's log over. Any thread.
void install(std::function<void(const std::string&)> handler);
// Takes FFmpeg's log over again: mpv installs its own while a core lives and gives it back
// to FFmpeg's default (standard error) when its last core goes.
void claimFfmpegLog();
// Hands one line to the handler (the layer's URLs replaced, query strings stripped). Any
// thread.
void write(const std::string& line);
// The HTTP layer's own URLs ("http://127.0.0.1:<port>/..."): `prefix`, and the content
// server's URL each stands for. A line names that URL (without its query) in place of the
// layer's, whose path is a secret of the process; an unknown one becomes
// "(a URL of the player's network layer)". Any thread.
void setLayerURLs(std::string prefix,
                  std::function<std::optional<std::string>(const std::string&)> upstreamOf);
// `text` with every URL of the layer named by what it stands for (see setLayerURLs).
std::string withoutLayerURLs(const std::string& text);
// `text` with every URL's query string and fragment removed.
std::string withoutQueries(const std::string& text);

}  // namespace EngineLibraryLog
