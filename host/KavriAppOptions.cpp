/*
 * Turns the argument list into filled options or one message saying what is wrong. A single pass
 * reads the arguments from left to right and stops at the first mistake, and the rules between
 * options are checked only after it, so their order on the command line does not matter. A
 * separate process-wide instance holds options for the rest of the program; parsing does not touch
 * it.
 */
#include "host/KavriAppOptions.h"

#include <charconv>

namespace {
// "WxH" with two whole numbers from 1 to 16384.
std::optional<std::pair<int, int>> parseSize(const std::string& text) {
  // Splits at the first "x", so "1x2x3" fails later, when the height stops at the second one.
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  int width = 0;
  int height = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [afterWidth, widthError] = std::from_chars(begin, begin + x, width);
  auto [afterHeight, heightError] = std::from_chars(begin + x + 1, end, height);
  // Both numbers must use up their whole part: "1280x720" ends at the "x" and at the end of the
  // text, while "1280x720p" stops before the "p" and is refused. An empty part, as in "x720", or a
  // number too large for int comes back as an error code.
  if (widthError != std::errc() || heightError != std::errc() || afterWidth != begin + x ||
      afterHeight != end || width < 1 || height < 1 || width > 16384 || height > 16384) {
    return std::nullopt;
  }
  return std::make_pair(width, height);
}
}  // namespace

std::variant<KavriAppOptions, std::string> KavriAppOptions::parse(
    const std::vector<std::string>& arguments) {
  KavriAppOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Takes the next argument and moves `i` onto it, so the loop does not read it again as an
    // option. Call it once per option, since each call uses up an argument.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    if (argument == "--bundle" || argument == "--catalog" || argument == "--home" ||
        argument == "--engine" || argument == "--props" || argument == "--module") {
      auto given = value();
      if (!given || given->empty()) return argument + " needs a value";
      if (argument == "--bundle") options.bundlePath = *given;
      if (argument == "--catalog") options.catalogPath = *given;
      if (argument == "--home") options.homeDirectory = *given;
      if (argument == "--module") options.moduleName = *given;
      if (argument == "--props") {
        // With exceptions off, the map test below has to catch bad input; it also refuses valid
        // JSON of another kind, such as [1].
        Value props = Value::parse(*given, nullptr, /*allow_exceptions=*/false);
        if (!props.is_object()) return "--props takes a JSON map, such as {\"title\":\"Intro\"}";
        options.initialProps = std::move(props);
      }
      if (argument == "--engine") {
        if (*given == "real") {
          options.engine = Engine::Real;
        } else if (*given == "sim") {
          options.engine = Engine::Simulated;
        } else {
          return "--engine is \"real\" or \"sim\", not \"" + *given + "\"";
        }
      }
    } else if (argument == "--window") {
      options.window = true;
      // An optional size follows: anything else that is not an option is a mistake.
      if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
        // `i` moves before the check, so the message quotes the text that was refused.
        auto size = parseSize(arguments[++i]);
        if (!size)
          return "--window takes a size WxH (such as 1280x720), not \"" + arguments[i] + "\"";
        options.windowWidth = size->first;
        options.windowHeight = size->second;
      }
    } else if (argument == "--fullscreen") {
      // Implies a window, so the engine check after the loop covers this option without testing
      // `fullscreen` itself.
      options.window = true;
      options.fullscreen = true;
    } else if (argument == "--audio") {
      options.audio = true;
    } else if (argument == "--untimed") {
      options.untimed = true;
    } else if (argument == "--watch") {
      options.watch = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
      // Returns at once: later arguments go unread and the checks between options are skipped, so
      // "--engine sim --help" succeeds without a catalog.
      return options;
    } else {
      return "unknown argument \"" + argument + "\"";
    }
  }
  // Tested on the final values, since a repeated option replaces the earlier one: "--engine sim
  // --engine real" is judged as real.
  if (options.engine == Engine::Simulated) {
    if (!options.catalogPath) return "--engine sim needs --catalog FILE";
    if (options.window || options.audio || options.untimed) {
      return "--window, --fullscreen, --audio and --untimed need --engine real";
    }
  } else if (options.catalogPath) {
    return "--catalog is for --engine sim";
  }
  return options;
}

// The defaults in this text are written by hand, apart from the member initialisers, so a changed
// default such as 1280x720 must be edited in both places.
const char* KavriAppOptions::usage() {
  return "usage: kavri-app [--bundle PATH] [--engine real|sim] [--catalog FILE] "
         "[--window [WxH]] [--fullscreen] [--audio] [--untimed] [--home DIR] [--props JSON]\n"
         "                 [--module NAME] [--watch]\n"
         "  --bundle PATH   the script bundle (default: resources/main.jsbundle beside kavri-app)\n"
         "  --engine sim    the simulated engine on a virtual clock, with --catalog FILE (JSON)\n"
         "  --engine real   the real engine (default)\n"
         "  --window [WxH]  show the screen in a window, 1280x720 unless given (real engine)\n"
         "  --fullscreen    show the screen in a window that covers the display (real engine)\n"
         "  --audio         play the sound (real engine)\n"
         "  --untimed       play as fast as the media decodes, not in real time (real engine)\n"
         "  --home DIR      the application home directory (default: "
         "$HOME/.local/share/kavri-app)\n"
         "  --props JSON    the initial properties of the application, a JSON map (default: {})\n"
         "  --module NAME   the application the bundle registers to run (default: KavriApp)\n"
         "  --watch         run the bundle again whenever it changes, in the same window\n"
         "  --help          print these options and exit\n"
         "Exit status: 0 at a clean end, the status given to Kavri.exit, 1 for an uncaught script\n"
         "error or an unreadable bundle or catalog, 2 for a bad command line.\n";
}

KavriAppOptions& KavriAppOptions::current() {
  // Created with the defaults on the first call; every caller then gets a reference to the same
  // object, so an assignment through it is seen everywhere.
  static KavriAppOptions options;
  return options;
}
