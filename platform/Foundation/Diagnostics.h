#pragma once

#include <string>

// The two places diagnostics go: the process's standard output, one plain line at a time,
// and the system log. Both are safe to call from any thread; while a DiagnosticsCapture is
// alive they are collected by it instead (see DiagnosticsCapture.h).

// Writes `line` and a newline to standard output, flushed.
void printLine(const std::string& line);

// Writes `message` to the system log: standard error, behind the process name and id.
void NSLog(const std::string& message);

// `text` as a debug print of a string shows it: in double quotes, with `"` and `\` escaped,
// "\n", "\r", "\t", "\0" for those controls and "\u{1B}" (two uppercase hex digits) for the
// other ASCII controls and DEL. Other bytes, including UTF-8 sequences, are kept.
std::string quotedDebugForm(const std::string& text);
