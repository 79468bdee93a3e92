/*
 * Turns the printed output of a run into a list of events and compares two such lists. parse keeps
 * the marked lines; compare checks the lists pair by pair through linesAgree and the recursive
 * agree, and builds a report only once a mismatch is found. The report asks linesAgree again for
 * each pair, so its marks follow the same rule as the verdict.
 */
#include "tests/parity/ParityLog.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace {

const char* const kMarker = "@parity ";

const std::set<std::string>& timeKeys() {
  static const std::set<std::string> keys = {"currentTime",      "duration", "playableDuration",
                                             "seekableDuration", "position", "time"};
  return keys;
}

bool numbersAgree(const Value& a, const Value& b, double tolerance) {
  const double x = a.get<double>();
  const double y = b.get<double>();
  return std::fabs(x - y) <= tolerance + 1e-6 * std::max(1.0, std::fabs(x));
}

// isTime passes unchanged into array elements, while an object sets it anew for each entry from
// that entry's own key.
bool agree(const Value& a, const Value& b, double tolerance, bool isTime) {
  if (a.is_number() && b.is_number()) return numbersAgree(a, b, isTime ? tolerance : 0);
  if (a.is_object() && b.is_object()) {
    // Equal sizes plus every key of a found in b mean the same key set, so b needs no loop of its
    // own.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      if (!b.contains(key)) return false;
      // Skipped only after the lookup in b, so an atValue that one side lacks still counts as a
      // difference.
      if (key == "atValue") continue;
      if (!agree(value, b[key], tolerance, timeKeys().count(key) > 0)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!agree(a[i], b[i], tolerance, isTime)) return false;
    }
    return true;
  }
  return a == b;
}

bool linesAgree(const ParityLog::Line& a, const ParityLog::Line& b) {
  return a.event == b.event && agree(a.body, b.body, std::max(a.tolerance, b.tolerance), false);
}

}  // namespace

ParityLog ParityLog::parse(const std::string& output) {
  ParityLog log;
  std::istringstream lines(output);
  std::string text;
  while (std::getline(lines, text)) {
    if (text.rfind(kMarker, 0) != 0) continue;
    Line line;
    line.text = text.substr(std::string(kMarker).size());
    try {
      const Value parsed = Value::parse(line.text);
      line.event = parsed.value("event", "");
      line.tolerance = parsed.value("tolerance", 0.0);
      line.body = parsed.value("body", Value::object());
    } catch (const std::exception&) {
      // The line stays in the list, so later lines keep their positions in the comparison.
      line.event = "(unreadable line)";
    }
    log.lines_.push_back(std::move(line));
  }
  return log;
}

std::optional<std::string> ParityLog::compare(const ParityLog& simulated, const ParityLog& real) {
  const auto& a = simulated.lines_;
  const auto& b = real.lines_;
  bool same = a.size() == b.size();
  for (std::size_t i = 0; same && i < a.size(); ++i) same = linesAgree(a[i], b[i]);
  if (same) return std::nullopt;
  std::ostringstream shown;
  shown << "the event logs differ (\"!!\" marks a line that differs; times within each line's "
           "tolerance agree)\n";
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const bool both = i < a.size() && i < b.size();
    shown << (both && linesAgree(a[i], b[i]) ? "   " : "!! ") << "#" << i + 1 << "\n";
    shown << "     simulated: " << (i < a.size() ? a[i].text : "(nothing)") << "\n";
    shown << "     real:      " << (i < b.size() ? b[i].text : "(nothing)") << "\n";
  }
  return shown.str();
}
