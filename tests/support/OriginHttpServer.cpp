/*
 * Answers HTTP requests with files of a folder or bodies set by a test, and bends the answers by
 * rules and pacing. The listener calls answer() for each request head; it logs the request, picks
 * the rule that applies, finds the body, works out the range and sends the result, at once or in
 * timed slices. Connections are served on several threads, so the rules, bodies and counters are
 * guarded by mutex_, which is not held while sleeping or sending. Tests read the records back
 * through the const methods, best after awaitAnswers() has seen the running answers end.
 */
#include "tests/support/OriginHttpServer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

std::string lowercase(std::string text) {
  // The parameter is unsigned because std::tolower is undefined for negative values other than
  // EOF, which a plain char above 127 may be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Only the field's name in the head is lowercased, so `name` must be passed in lower case. The
// first match wins, and a missing field reads the same as an empty one.
std::string fieldOf(const std::string& head, const std::string& name) {
  std::istringstream lines(head);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos || lowercase(line.substr(0, colon)) != name) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    return value;
  }
  return {};
}

// Every file's Last-Modified: the tests' files have no dates of their own that matter.
const std::string kLastModified = "Mon, 04 Jan 2027 10:00:00 GMT";

std::string contentTypeOf(const std::string& path) {
  if (path.ends_with(".m3u8")) return "application/vnd.apple.mpegurl";
  if (path.ends_with(".mp4")) return "video/mp4";
  if (path.ends_with(".ts")) return "video/mp2t";
  if (path.ends_with(".vtt")) return "text/vtt";
  return "application/octet-stream";
}

}  // namespace

OriginHttpServer::OriginHttpServer(std::string folder, std::string host)
    : OriginHttpServer(std::move(folder), std::move(host), Pacing{}) {}

// The listener may hand over a request as soon as it exists, and its destructor joins the threads
// that run answer(). It must therefore be declared after the members answer() uses. It is given
// host_, as the parameter has been moved from by then.
OriginHttpServer::OriginHttpServer(std::string folder, std::string host, Pacing pacing)
    : folder_(std::move(folder)),
      host_(std::move(host)),
      pacing_(pacing),
      listener_(host_, [this](int connection, const std::string& head) {
        return answer(connection, head);
      }) {}

OriginHttpServer::~OriginHttpServer() = default;

std::string OriginHttpServer::urlFor(const std::string& path) const {
  return "http://" + host_ + ":" + std::to_string(listener_.port()) + "/" + path;
}

// Paths are given without a leading slash but kept with one, because they are matched against the
// request's target: "a.m3u8" is stored as "/a.m3u8".
void OriginHttpServer::setRule(const std::string& path, Rule rule) {
  std::lock_guard lock(mutex_);
  rules_["/" + path] = std::move(rule);
}

void OriginHttpServer::setFile(const std::string& path, std::string body) {
  std::lock_guard lock(mutex_);
  files_["/" + path] = std::move(body);
}

std::vector<OriginHttpServer::Request> OriginHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Drops the request log only; the counters that rules depend on and the records of sent bodies go
// on.
void OriginHttpServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

double OriginHttpServer::measuredBitrate() const {
  std::lock_guard lock(mutex_);
  return pacedTime_.count() > 0 ? static_cast<double>(pacedBytes_) * 8 / pacedTime_.count() : 0;
}

void OriginHttpServer::setFileSequence(const std::string& path, std::vector<std::string> bodies) {
  std::lock_guard lock(mutex_);
  sequences_["/" + path] = {std::move(bodies), 0};
}

// A sequence goes before a set body, and that before the folder. With three bodies in a sequence,
// the first three calls give them in turn and later ones repeat the third. Each call moves the
// sequence on, so two range requests for one path can see different versions.
std::optional<std::string> OriginHttpServer::bodyOf(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = sequences_.find(path); it != sequences_.end() && !it->second.first.empty()) {
      auto& [bodies, next] = it->second;
      return bodies[std::min(next++, bodies.size() - 1)];
    }
    if (auto it = files_.find(path); it != files_.end()) return it->second;
  }
  if (path.size() < 2 || path.find("..") != std::string::npos) return std::nullopt;
  std::error_code error;
  // The error_code overload turns a file system error into a false answer instead of an exception
  // on the connection's thread.
  if (!std::filesystem::is_regular_file(folder_ + path, error)) return std::nullopt;
  std::ifstream file(folder_ + path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns whether the connection may carry another request: false after a failed send or a body
// cut short, since the client was promised more bytes than it got.
bool OriginHttpServer::answer(int connection, const std::string& head) {
  const auto read = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    ++answering_;
  }
  // Counts the answer as ended on every way out of the function. The lock is released before the
  // notification, so a woken waiter can take it at once.
  struct Ended {
    OriginHttpServer& server;
    ~Ended() {
      {
        std::lock_guard lock(server.mutex_);
        --server.answering_;
      }
      server.answered_.notify_all();
    }
  } ended{*this};
  std::istringstream words(head.substr(0, head.find("\r\n")));
  std::string method, target;
  words >> method >> target;
  const std::string path = target.substr(0, target.find('?'));
  std::optional<Rule> rule;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(Request{path, head, read});
    // With afterServed 1 and times 2, the first request is answered normally, the next two get the
    // rule and the fourth is normal again. The rule is copied, so a setRule() meanwhile does not
    // change this answer.
    if (auto it = rules_.find(path); it != rules_.end() &&
                                     served_[path] >= it->second.afterServed &&
                                     (it->second.times == 0 || applied_[path] < it->second.times)) {
      rule = it->second;
      ++applied_[path];
    }
  }
  if (pacing_.delay.count() > 0) std::this_thread::sleep_for(pacing_.delay);
  std::string extra;
  if (rule && rule->setCookie) extra += "Set-Cookie: " + *rule->setCookie + "\r\n";
  auto emptyAnswer = [&](int status, const std::string& fields) {
    const std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + fields + extra +
                             "Content-Length: 0\r\n\r\n";
    return LoopbackHttpListener::sendAll(connection, text);
  };
  // The order decides between a rule's parts: a missing cookie gives 403 before any redirect, and
  // a redirect uses the rule's status if it has one, else 302. These answers return before
  // bodyOf(), so they neither advance a sequence nor count as served.
  if (rule && rule->requiredCookie &&
      fieldOf(head, "cookie").find(*rule->requiredCookie) == std::string::npos) {
    return emptyAnswer(403, "");
  }
  if (rule && rule->location) {
    return emptyAnswer(rule->status.value_or(302), "Location: " + *rule->location + "\r\n");
  }
  if (rule && rule->status) return emptyAnswer(*rule->status, "");
  const auto body = method == "GET" ? bodyOf(path) : std::nullopt;
  if (!body) return emptyAnswer(404, "");
  {
    std::lock_guard lock(mutex_);
    ++served_[path];
  }
  const Rule::Ranges ranges = rule ? rule->ranges : Rule::Ranges::Served;
  const std::string etag = etagOf(*body);
  std::size_t first = 0;
  std::size_t size = body->size();
  bool partial = false;
  const std::string range = fieldOf(head, "range");
  const std::string ifRange = fieldOf(head, "if-range");
  // If-Range must equal the current tag or date exactly. Otherwise the whole body goes out, so a
  // client does not join parts of two versions.
  const bool sameVersion = ifRange.empty() || ifRange == etag || ifRange == kLastModified;
  if (ranges == Rule::Ranges::Served && sameVersion && range.starts_with("bytes=") &&
      !body->empty()) {
    char* end = nullptr;
    // For a body of 1000 bytes, "bytes=100-199" gives first 100 and size 100, and "bytes=100-"
    // runs to byte 999 with size 900. An end past the body is lowered to its last byte.
    const unsigned long long from = std::strtoull(range.c_str() + 6, &end, 10);
    if (end != nullptr && *end == '-' && from < body->size()) {
      partial = true;
      first = static_cast<std::size_t>(from);
      std::size_t last = body->size() - 1;
      if (std::isdigit(static_cast<unsigned char>(end[1]))) {
        last = std::min<std::size_t>(std::strtoull(end + 1, nullptr, 10), last);
      }
      size = last >= first ? last - first + 1 : 0;
    }
  }
  std::string response = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  response += "Content-Type: " + contentTypeOf(path) + "\r\n";
  if (ranges == Rule::Ranges::Served) response += "Accept-Ranges: bytes\r\n";
  if (ranges == Rule::Ranges::Refused) response += "Accept-Ranges: none\r\n";
  response += "ETag: " + etag + "\r\nLast-Modified: " + kLastModified + "\r\n" + extra;
  if (partial) {
    response += "Content-Range: bytes " + std::to_string(first) + "-" +
                std::to_string(first + size - 1) + "/" + std::to_string(body->size()) + "\r\n";
  }
  response += "Content-Length: " + std::to_string(size) + "\r\n\r\n";
  if (!LoopbackHttpListener::sendAll(connection, response)) return false;
  // A cut within this body: only the bytes before it go, then the connection closes.
  std::size_t sending = size;
  // cutAt counts from the start of the whole body, not of the range. For bytes 100-199 a cut at
  // 150 sends 50 bytes although Content-Length says 100; a cut at 250 leaves this answer whole.
  if (rule && rule->cutAt && *rule->cutAt >= first && *rule->cutAt < first + size) {
    sending = static_cast<std::size_t>(*rule->cutAt - first);
  }
  std::size_t bodyIndex;
  {
    std::lock_guard lock(mutex_);
    // An index is kept rather than a reference, because other connections may append and move the
    // elements. It stays right only while no entry is removed.
    bodyIndex = sentBodies_.size();
    sentBodies_.push_back(Body{path, first, 0, false});
  }
  auto account = [&](std::size_t sent) {
    std::lock_guard lock(mutex_);
    sentBodies_[bodyIndex].bytes = sent;
    // Compared with the promised size, not with `sending`, so a cut body never counts as whole.
    sentBodies_[bodyIndex].whole = sent == size;
    if (sent == size) ++bodiesSent_[path];
  };
  if (pacing_.bytesPerSecond == 0) {
    const bool sent = LoopbackHttpListener::sendAll(connection, body->data() + first, sending);
    account(sent ? sending : 0);
    return sent && sending == size;
  }
  // Paced: slices of a hundredth of a second each, the first at once. The time measured runs
  // from reading the request to beginning to send the last slice; a body the client left, or
  // that was cut, counts as far as it went.
  const std::size_t slice = std::max<std::size_t>(1, pacing_.bytesPerSecond / 100);
  const auto start = std::chrono::steady_clock::now();
  auto last = read;
  std::size_t sent = 0;
  bool open = true;
  while (sent < sending) {
    if (sent > 0) {
      // Each wait is measured from the start, so late wake-ups do not add up. At 1,000,000 bytes a
      // second a slice is 10,000 bytes, and the third is due 20 ms after the start.
      std::this_thread::sleep_until(
          start +
          std::chrono::duration<double>(static_cast<double>(sent) / pacing_.bytesPerSecond));
    }
    const std::size_t length = std::min(slice, sending - sent);
    const auto sliceAt = std::chrono::steady_clock::now();
    if (!LoopbackHttpListener::sendAll(connection, body->data() + first + sent, length)) {
      open = false;
      break;
    }
    sent += length;
    last = sliceAt;
  }
  // This takes mutex_ itself and so must come before the lock below. That lock is released before
  // `ended` is destroyed, which needs the mutex too.
  account(sent);
  std::lock_guard lock(mutex_);
  pacedBytes_ += sent;
  pacedTime_ += last - read;
  return open && sending == size;
}

std::vector<OriginHttpServer::Body> OriginHttpServer::bodies() const {
  std::lock_guard lock(mutex_);
  return sentBodies_;
}

// Counts body bytes without the heads; a body still being sent adds nothing until its sending
// ends.
std::uint64_t OriginHttpServer::bytesSent() const {
  std::lock_guard lock(mutex_);
  std::uint64_t bytes = 0;
  for (const auto& body : sentBodies_) bytes += body.bytes;
  return bytes;
}

// False when the bound passes first. Only requests already handed to answer() count, so one still
// on its way is not waited for.
bool OriginHttpServer::awaitAnswers(std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return answered_.wait_for(lock, bound, [this] { return answering_ == 0; });
}

std::string OriginHttpServer::etagOf(const std::string& body) {
  // FNV-1a over the bytes: a new version of a file gets a new tag.
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : body) hash = (hash ^ c) * 1099511628211ULL;
  // The tag takes 16 hex digits, two quotes and the terminator, 19 characters. The quotes belong
  // to it, so it can be compared with If-Range directly.
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

int OriginHttpServer::bodiesSent(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = bodiesSent_.find("/" + path);
  return it == bodiesSent_.end() ? 0 : it->second;
}
