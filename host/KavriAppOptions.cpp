#include "host/KavriAppOptions.h"

std::variant<KavriAppOptions, std::string> KavriAppOptions::parse(
    const std::vector<std::string>& arguments) {
  KavriAppOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    if (argument == "--bundle" || argument == "--catalog" || argument == "--home" ||
        argument == "--engine" || argument == "--props") {
      auto given = value();
      if (!given || given->empty()) return argument + " needs a value";
      if (argument == "--bundle") options.bundlePath = *given;
      if (argument == "--catalog") options.catalogPath = *given;
      if (argument == "--home") options.homeDirectory = *given;
      if (argument == "--props") {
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
    } else if (argument == "--audio") {
      options.audio = true;
    } else if (argument == "--untimed") {
      options.untimed = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
      return options;
    } else {
      return "unknown argument \"" + argument + "\"";
    }
  }
  if (options.engine == Engine::Simulated) {
    if (!options.catalogPath) return "--engine sim needs --catalog FILE";
    if (options.window || options.audio || options.untimed) {
      return "--window, --audio and --untimed need --engine real";
    }
  } else if (options.catalogPath) {
    return "--catalog is for --engine sim";
  }
  return options;
}

const char* KavriAppOptions::usage() {
  return "usage: kavri-app [--bundle PATH] [--engine real|sim] [--catalog FILE] [--window] "
         "[--audio] [--untimed] [--home DIR] [--props JSON]\n"
         "  --bundle PATH   the script bundle (default: resources/main.jsbundle beside kavri-app)\n"
         "  --engine sim    the simulated engine on a virtual clock, with --catalog FILE (JSON)\n"
         "  --engine real   the real engine (default)\n"
         "  --window        show the video in a window (real engine)\n"
         "  --audio         play the sound (real engine)\n"
         "  --untimed       play as fast as the media decodes, not in real time (real engine)\n"
         "  --home DIR      the application home directory (default: "
         "$HOME/.local/share/kavri-app)\n"
         "  --props JSON    the initial properties of the application, a JSON map (default: {})\n"
         "  --help          print these options and exit\n"
         "Exit status: 0 at a clean end, the status given to Kavri.exit, 1 for an uncaught script\n"
         "error or an unreadable bundle or catalog, 2 for a bad command line.\n";
}

KavriAppOptions& KavriAppOptions::current() {
  static KavriAppOptions options;
  return options;
}
