#pragma once

#include <functional>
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
// Hands one line to the handler (the HTTP layer's URLs replaced by those they stand for,
// query strings stripped). Any thread.
void write(const std::string& line);
// `text` with every URL's query string and fragment removed.
std::string withoutQueries(const std::string& text);

}  // namespace EngineLibraryLog
