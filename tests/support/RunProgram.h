#pragma once

#include <chrono>
#include <string>
#include <vector>

// Runs a program found on PATH with `arguments` (the first names the program; no shell, so
// nothing in them is interpreted) and waits for it. Answers its exit status, or -1 when it
// could not start or did not exit normally.
int runProgram(const std::vector<std::string>& arguments);

// The same, with the program's standard output (and, with `withErrors`, its standard error
// too, in the order written) going to the file at `outputPath`, replaced. A program still
// running after `bound` is killed (and answers -1), so a hung program fails a test instead
// of outliving it.
int runProgramInto(const std::vector<std::string>& arguments, const std::string& outputPath,
                   bool withErrors, std::chrono::seconds bound = std::chrono::seconds(60));

// Runs the ffmpeg command with `arguments` after its quiet, non-interactive options (no
// reading from the terminal, files overwritten, errors only). Answers its exit status.
int runFfmpeg(const std::vector<std::string>& arguments);
