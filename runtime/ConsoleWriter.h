#pragma once

#include <functional>
#include <string>

enum class ConsoleLevel { Log, Warn, Error };
// Where the script's console lines (and the runtime log) go; one call per line.
using ConsoleWriter = std::function<void(ConsoleLevel level, const std::string& text)>;
