#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// The event log of one parity scenario run: the lines the scenario's bundle prints with the
// prelude's log function ("@parity " and a JSON object {"event", "tolerance", "body"}), in
// order. Everything else the run prints is left out.
//
// Two logs agree when they hold the same events in the same order with the same bodies,
// where a number under a time key ("currentTime", "duration", "playableDuration",
// "seekableDuration", "position", "time") may differ by the line's tolerance in seconds,
// every other value must be equal (numbers to within a millionth), and "atValue" (a raw
// time value whose timescale is the engine's own choice) is not compared.
class ParityLog {
 public:
  struct Line {
    std::string event;
    double tolerance = 0;
    Value body;
    std::string text;  // as printed
  };

  static ParityLog parse(const std::string& output);

  // Nothing when the logs agree; otherwise both logs line by line, side by side, with every
  // line that differs marked.
  static std::optional<std::string> compare(const ParityLog& simulated, const ParityLog& real);

  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::vector<Line> lines_;
};
