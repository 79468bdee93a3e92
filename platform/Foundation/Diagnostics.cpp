/*
 * Sends program output and log messages to the standard streams, or into a capture object while
 * one exists. Captures form a linked chain through previous_, with the newest at the head, and a
 * line goes to that one alone. One mutex covers the chain, the captured lines and the stream
 * writes, so lines from several threads do not mix. The code also escapes text for debug output.
 */
#include "platform/Foundation/Diagnostics.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/Foundation/DiagnosticsCapture.h"

namespace {

// Guards the capture chain and the captured lines.
std::mutex diagnosticsMutex;
// Head of the chain, not owned: a capture links itself in when constructed and out when destroyed.
DiagnosticsCapture* activeCapture = nullptr;

// Flushes at once so that the text does not wait in the stream's buffer. Both callers hold the
// mutex.
void writeWhole(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void printLine(const std::string& line) {
  std::lock_guard lock(diagnosticsMutex);
  if (activeCapture) {
    // Captured lines are stored without the newline that the stream would get.
    activeCapture->standardOutput_.push_back(line);
    return;
  }
  writeWhole(stdout, line + "\n");
}

void NSLog(const std::string& message) {
  std::lock_guard lock(diagnosticsMutex);
  if (activeCapture) {
    activeCapture->systemLog_.push_back(message);
    return;
  }
  writeWhole(stderr, std::string(program_invocation_short_name) + "[" + std::to_string(::getpid()) +
                         "] " + message + "\n");
}

std::string quotedDebugForm(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : text) {
    // The unsigned value keeps bytes from 0x80 up out of the control range, so UTF-8 text is
    // copied through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u{";
          out += kHex[byte >> 4];
          out += kHex[byte & 0x0F];
          out += "}";
        } else {
          out += c;
        }
    }
  }
  out += "\"";
  return out;
}

DiagnosticsCapture::DiagnosticsCapture() {
  std::lock_guard lock(diagnosticsMutex);
  previous_ = activeCapture;
  activeCapture = this;
}

DiagnosticsCapture::~DiagnosticsCapture() {
  std::lock_guard lock(diagnosticsMutex);
  // Captures end in reverse order of their start; unlink this one wherever it sits.
  for (DiagnosticsCapture** link = &activeCapture; *link; link = &(*link)->previous_) {
    if (*link == this) {
      *link = previous_;
      break;
    }
  }
}

// Returns a copy made under the lock, so the caller can read it while other threads go on
// printing.
std::vector<std::string> DiagnosticsCapture::standardOutput() const {
  std::lock_guard lock(diagnosticsMutex);
  return standardOutput_;
}

std::vector<std::string> DiagnosticsCapture::systemLog() const {
  std::lock_guard lock(diagnosticsMutex);
  return systemLog_;
}
