// Every folder of tests/parity/scenarios is one scenario: its main.js runs in kavri-app on
// the real engine (mpv in untimed mode, unless the folder has a file "timed") and on the
// simulated engine with the catalog that kavri-describe writes for the same media, and the two
// event logs must agree (see ParityLog.h for how lines are compared, prelude.js for what a scenario
// logs).
//
// The media (ParityMedia) are files, and the same files served over HTTP by a server this
// test starts on 127.0.0.1; the bundle finds their URLs in MEDIA:
//   clip, clipMkv, sideEn, sideFr, truncated, corrupt, missing: file URLs (missing names no
//   file)
//   clipHttp, sideEnHttp, sideFrHttp, hls, renditions: the server's (sideFrHttp as a plain file
//   server sends it: a whole answer to a range request); notFound: the server answers 404; refused: a port of 127.0.0.1 that refuses connections;
//   movedHttp: redirects to the clip on a second server (127.0.0.2, another origin);
//   hlsCookie: the HLS stream from the second server, which sets a cookie on the playlist and
//   serves segments only to requests that carry it;
//   hlsBroken: the HLS stream with its third segment missing (404);
//   joined: the HLS stream, a discontinuity, and another encoding (ParityMedia.h);
//   cutHttp: the clip, every answer cut at half its bytes;
//   live: the HLS stream as a live playlist that grows as it is read: its first two segments
//   (what kavri-describe reads, and the real engine's first read), then all three, then all
//   three and the end tag. The catalog's entry says where the simulated engine's window
//   ends ("endsAt"), as the server's plan does.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "tests/parity/ParityLog.h"
#include "tests/parity/ParityMedia.h"
#include "tests/support/OriginHttpServer.h"
#include "tests/support/RunProgram.h"

namespace {

const std::string kScenarios = KAVRI_PARITY_SOURCE "/scenarios";

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> scenarioNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kScenarios, error)) {
    if (std::filesystem::exists(entry.path() / "main.js")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A port of 127.0.0.1 bound but not listening: connections to it are refused, and no other
// process can take it while the test runs.
class RefusingPort {
 public:
  RefusingPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~RefusingPort() {
    if (socket_ >= 0) ::close(socket_);
  }
  int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

std::string fileURL(const std::string& path) {
  return "file://" + path;
}

// What the component's log says of an element at warning or error level (a failure no
// listener heard, a property map read in part), one line each, sorted: elements fail in
// no set order on the real engine.
std::vector<std::string> elementReports(const std::string& output) {
  std::vector<std::string> reports;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[error] RCTVideo ") || line.starts_with("[warning] RCTVideo ")) {
      reports.push_back(line);
    }
  }
  std::sort(reports.begin(), reports.end());
  return reports;
}

class ParityScenarioTest : public testing::TestWithParam<std::string> {};

TEST_P(ParityScenarioTest, BothEnginesLogTheSameEvents) {
  const ParityMedia& media = ParityMedia::get();
  ASSERT_FALSE(HasFailure());
  OriginHttpServer server(media.directory);
  OriginHttpServer second(media.directory, "127.0.0.2");
  server.setRule("moved.mp4", OriginHttpServer::Rule::redirect(second.urlFor("clip.mp4")));
  second.setRule("hls/index.m3u8", OriginHttpServer::Rule::settingCookie("pass=1; Path=/hls"));
  std::string broken;
  {
    std::istringstream lines(readFile(media.path("hls/index.m3u8")));
    int segment = 0;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line[0] != '#') {
        second.setRule("hls/" + line, OriginHttpServer::Rule::needingCookie("pass=1"));
        line = segment++ == 2 ? "../hls/missing.ts" : "../hls/" + line;
      }
      broken += line + "\n";
    }
  }
  server.setFile("broken/index.m3u8", broken);
  // The French subtitle file from a plain file server: a whole answer (200) to every range.
  server.setRule("side-fr.vtt",
                 OriginHttpServer::Rule::withRanges(OriginHttpServer::Rule::Ranges::Ignored));
  // The clip, its answers cut at half every time: what arrived plays, then the item fails.
  const std::string clip = readFile(media.path("clip.mp4"));
  server.setFile("cut.mp4", clip);
  server.setRule("cut.mp4", OriginHttpServer::Rule::cut(clip.size() / 2));
  // The live playlist, from the HLS stream's head and segments.
  std::string liveHead;
  std::vector<std::string> liveSegments;
  double liveSeconds = 0;
  {
    std::istringstream lines(readFile(media.path("hls/index.m3u8")));
    std::string pending;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("#EXTINF:")) {
        pending = line + "\n";
        liveSeconds += std::stod(line.substr(8));
      } else if (!line.empty() && line[0] != '#') {
        liveSegments.push_back(pending + "../hls/" + line + "\n");
      } else if (liveSegments.empty() && pending.empty() && line != "#EXT-X-PLAYLIST-TYPE:VOD") {
        liveHead += line + "\n";
      }
    }
  }
  ASSERT_EQ(liveSegments.size(), 3U);
  auto livePlaylist = [&](std::size_t segments, bool complete) {
    std::string text = liveHead;
    for (std::size_t i = 0; i < segments; ++i) text += liveSegments[i];
    return complete ? text + "#EXT-X-ENDLIST\n" : text;
  };
  server.setFile("live/index.m3u8", livePlaylist(2, false));
  RefusingPort refused;
  ASSERT_NE(refused.port(), 0);
  const Value urls = {
      {"clip", fileURL(media.path("clip.mp4"))},
      {"clipMkv", fileURL(media.path("clip.mkv"))},
      {"sideEn", fileURL(media.path("side-en.vtt"))},
      {"sideFr", fileURL(media.path("side-fr.vtt"))},
      {"truncated", fileURL(media.path("truncated.mp4"))},
      {"corrupt", fileURL(media.path("corrupt.mp4"))},
      {"missing", fileURL(media.path("missing.mp4"))},
      {"clipHttp", server.urlFor("clip.mp4")},
      {"sideEnHttp", server.urlFor("side-en.vtt")},
      {"sideFrHttp", server.urlFor("side-fr.vtt")},
      {"hls", server.urlFor("hls/index.m3u8")},
      {"renditions", server.urlFor("renditions/master.m3u8")},
      {"notFound", server.urlFor("absent.mp4")},
      {"refused", "http://127.0.0.1:" + std::to_string(refused.port()) + "/clip.mp4"},
      {"movedHttp", server.urlFor("moved.mp4")},
      {"hlsCookie", second.urlFor("hls/index.m3u8")},
      {"hlsBroken", server.urlFor("broken/index.m3u8")},
      {"live", server.urlFor("live/index.m3u8")},
      {"joined", server.urlFor("joined/index.m3u8")},
      {"cutHttp", server.urlFor("cut.mp4")},
  };

  const std::string work = KAVRI_PARITY_WORK "/" + GetParam();
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work + "/simulated-home");
  std::filesystem::create_directories(work + "/real-home");

  std::vector<std::string> describe = {KAVRI_DESCRIBE};
  for (const auto& [name, url] : urls.items()) describe.push_back(url.get<std::string>());
  ASSERT_EQ(runProgramInto(describe, work + "/catalog.json", false), 0)
      << "kavri-describe failed; its catalog is in " << work;
  {
    Value catalog = Value::parse(readFile(work + "/catalog.json"));
    Value& live = catalog[server.urlFor("live/index.m3u8")]["live"];
    ASSERT_TRUE(live.is_object()) << "the live playlist was not described as one";
    live["endsAt"] = liveSeconds;
    std::ofstream(work + "/catalog.json", std::ios::binary) << catalog.dump(2) << "\n";
  }
  // From here on the live playlist grows as the real engine reads it.
  server.setFileSequence("live/index.m3u8",
                         {livePlaylist(2, false), livePlaylist(3, false), livePlaylist(3, true)});

  const std::string bundle = work + "/main.jsbundle";
  std::ofstream(bundle, std::ios::binary) << "var MEDIA = " << urls.dump() << ";\n"
                                          << readFile(KAVRI_PARITY_SOURCE "/prelude.js")
                                          << readFile(kScenarios + "/" + GetParam() + "/main.js");

  const int simulatedStatus =
      runProgramInto({KAVRI_APP, "--engine", "sim", "--catalog", work + "/catalog.json", "--bundle",
                      bundle, "--home", work + "/simulated-home"},
                     work + "/simulated.log", true);
  // The real engine plays as fast as it decodes, unless the scenario asks for real time (a
  // file "timed" in its folder says why): cues that come due as the item plays, say, are
  // read by readers of their own that playing faster than real time can overtake.
  std::vector<std::string> realRun = {KAVRI_APP, "--engine",         "real", "--bundle", bundle,
                                      "--home",  work + "/real-home"};
  if (!std::filesystem::exists(kScenarios + "/" + GetParam() + "/timed")) {
    realRun.push_back("--untimed");
  }
  const int realStatus = runProgramInto(realRun, work + "/real.log", true);

  // Each run has a home of its own; the logs name it "<home>".
  auto withHome = [&](std::string output, const std::string& home) {
    for (std::size_t at = 0; (at = output.find(home, at)) != std::string::npos;) {
      output.replace(at, home.size(), "<home>");
    }
    return output;
  };
  const std::string simulatedOutput =
      withHome(readFile(work + "/simulated.log"), work + "/simulated-home");
  const std::string realOutput = withHome(readFile(work + "/real.log"), work + "/real-home");
  const auto simulated = ParityLog::parse(simulatedOutput);
  const auto real = ParityLog::parse(realOutput);
  EXPECT_FALSE(simulated.lines().empty()) << simulatedOutput;
  if (auto difference = ParityLog::compare(simulated, real)) {
    ADD_FAILURE() << *difference << "(whole runs in " << work << ")";
  }
  EXPECT_EQ(elementReports(simulatedOutput), elementReports(realOutput))
      << "the component's log differs (whole runs in " << work << ")";
  EXPECT_EQ(simulatedStatus, 0) << simulatedOutput;
  EXPECT_EQ(realStatus, 0) << realOutput;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ParityScenarioTest, testing::ValuesIn(scenarioNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
