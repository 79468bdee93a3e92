#pragma once

#include <string>
#include <vector>

// While alive, collects what printLine and NSLog would write (without newline or prefix),
// in order, instead of writing it. Captures nest: the newest one collects until it ends,
// then the one before it resumes. Reading is safe while other threads write.
class DiagnosticsCapture {
 public:
  DiagnosticsCapture();
  ~DiagnosticsCapture();
  DiagnosticsCapture(const DiagnosticsCapture&) = delete;
  DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

  std::vector<std::string> standardOutput() const;
  std::vector<std::string> systemLog() const;

 private:
  friend void printLine(const std::string& line);
  friend void NSLog(const std::string& message);

  DiagnosticsCapture* previous_;
  std::vector<std::string> standardOutput_;
  std::vector<std::string> systemLog_;
};
