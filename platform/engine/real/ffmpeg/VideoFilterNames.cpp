#include "platform/engine/real/ffmpeg/VideoFilterNames.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreImage/CIFilter.h"

namespace {

// A number as the filter graph parser reads it, whatever the process locale.
std::string number(double value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

double input(const CIFilterRecord& filter, const std::string& key, double fallback) {
  auto it = filter.numbers.find(key);
  return it == filter.numbers.end() ? fallback : it->second;
}

// Grey from the same Rec. 709 luminance the Core Image stand-in uses, on RGB.
const std::string kMono =
    "colorchannelmixer=rr=0.2126:rg=0.7152:rb=0.0722:gr=0.2126:gg=0.7152:gb=0.0722"
    ":br=0.2126:bg=0.7152:bb=0.0722";

// Sepia blended with the original by the intensity (0 leaves the picture as it is).
std::string sepia(const CIFilterRecord& filter) {
  const double i = std::clamp(input(filter, kCIInputIntensityKey, 1.0), 0.0, 1.0);
  const double matrix[3][3] = {{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}};
  const char* names[3][3] = {{"rr", "rg", "rb"}, {"gr", "gg", "gb"}, {"br", "bg", "bb"}};
  std::string out = "colorchannelmixer=";
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const double identity = row == column ? 1.0 : 0.0;
      if (row || column) out += ':';
      out += names[row][column];
      out += '=';
      out += number(identity + (matrix[row][column] - identity) * i);
    }
  }
  return out;
}

// The radius is the Gaussian's standard deviation in pixels; none leaves the picture as is.
std::string blur(const CIFilterRecord& filter) {
  const double sigma = std::clamp(input(filter, kCIInputRadiusKey, 10.0), 0.0, 100.0);
  return sigma > 0 ? "gblur=sigma=" + number(sigma) : "null";
}

const std::map<std::string, std::function<std::string(const CIFilterRecord&)>>& chains() {
  static const std::map<std::string, std::function<std::string(const CIFilterRecord&)>> table{
      {"CISepiaTone", sepia},
      {"CIPhotoEffectMono", [](const CIFilterRecord&) { return kMono; }},
      // Mono with the contrast raised by half around mid grey.
      {"CIPhotoEffectNoir", [](const CIFilterRecord&) { return kMono + ",eq=contrast=1.5"; }},
      // Mono with the tones lifted (luminance to the power 0.8).
      {"CIPhotoEffectTonal", [](const CIFilterRecord&) { return kMono + ",eq=gamma=1.25"; }},
      {"CIColorInvert", [](const CIFilterRecord&) { return std::string("negate"); }},
      {"CIGaussianBlur", blur},
  };
  return table;
}

}  // namespace

std::optional<std::string> ffmpegFilterForCIFilter(const CIFilterRecord& filter) {
  const auto& table = chains();
  auto it = table.find(filter.name);
  if (it == table.end()) return std::nullopt;
  return it->second(filter);
}

std::optional<std::string> ffmpegFilterForCIFilters(const std::vector<CIFilterRecord>& filters) {
  std::string graph;
  for (const auto& filter : filters) {
    auto chain = ffmpegFilterForCIFilter(filter);
    if (!chain) continue;
    if (!graph.empty()) graph += ',';
    graph += *chain;
  }
  if (graph.empty()) return std::nullopt;
  return graph;
}

std::optional<std::string> ffmpegFilterForVideoComposition(const AVVideoComposition& composition) {
  return ffmpegFilterForCIFilters(composition.appliedFilters());
}
