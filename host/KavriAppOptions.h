#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Value.h"

// The command line of kavri-app:
//   --bundle PATH        the script bundle (default: resources/main.jsbundle beside the
//                        executable, the main bundle's "main.jsbundle")
//   --engine real|sim    the media engine (default real)
//   --catalog FILE       the media catalog of the simulated engine (JSON); required with sim
//   --window [WxH]       show the screen in a window of W x H pixels (default 1280x720)
//   --fullscreen         the same, the window covering the display from the start
//   --audio              play sound (real engine only)
//   --untimed            play as fast as the media decodes (real engine only; tests)
//   --home DIR           the application home directory (caches, documents)
//   --props JSON         the initial properties the start function gets (a JSON map; default {})
//   --module NAME        the application (Kavri.registerApp's name) to run (default KavriApp)
//   --watch              run the bundle again, in the same window, whenever its file changes
//   --help               prints the options and exits
struct KavriAppOptions {
  enum class Engine { Real, Simulated };

  std::optional<std::string> bundlePath;
  Engine engine = Engine::Real;
  std::optional<std::string> catalogPath;
  bool window = false;
  int windowWidth = 1280;
  int windowHeight = 720;
  bool fullscreen = false;
  bool audio = false;
  bool untimed = false;
  std::optional<std::string> homeDirectory;
  Value initialProps = Value::object();
  std::optional<std::string> moduleName;
  bool watch = false;
  bool help = false;

  // The options of `arguments` (without the program name), or what is wrong with them.
  static std::variant<KavriAppOptions, std::string> parse(
      const std::vector<std::string>& arguments);
  // The options, one a line, as --help prints them.
  static const char* usage();

  // The options the process was started with (set once by main).
  static KavriAppOptions& current();
};
