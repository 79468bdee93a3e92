#pragma once

#include <string>
#include <vector>

// Runs a program found on PATH with `arguments` (the first names the program; no shell, so
// nothing in them is interpreted) and waits for it. Answers its exit status, or -1 when it
// could not start or did not exit normally.
int runProgram(const std::vector<std::string>& arguments);

// Runs the ffmpeg command with `arguments` after its quiet, non-interactive options (no
// reading from the terminal, files overwritten, errors only). Answers its exit status.
int runFfmpeg(const std::vector<std::string>& arguments);
