#pragma once

#include <string>
#include <vector>

// Runs a program found on PATH with `arguments` (the first names the program; no shell, so
// nothing in them is interpreted) and waits for it. Answers its exit status, or -1 when it
// could not start or did not exit normally.
int runProgram(const std::vector<std::string>& arguments);
