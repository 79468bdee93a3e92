#pragma once

#include <optional>
#include <string>

// A media engine built as a shared library of its own, so that a process that never uses it
// never loads the libraries it needs. Opening the module runs its registration
// (KAVRI_REGISTER_MEDIA_ENGINE); the engine is then made through MediaEngineRegistry. A
// module stays loaded until the process ends. Safe to call from any thread.
class MediaEngineModule {
 public:
  // The file name of the module that holds the engine `name`: "libkavri-engine-NAME.so".
  static std::string fileName(const std::string& name);

  // Whether the module of `name` can be opened from `folder`, without opening it: answers
  // what is wrong (the file is missing, named), or nothing.
  static std::optional<std::string> check(const std::string& folder, const std::string& name);

  // Opens `folder`/fileName(name) unless the engine is registered already. Answers what went
  // wrong, naming the file: it is missing, the dynamic loader refused it (with the loader's
  // reason), or it did not register the engine `name`.
  static std::optional<std::string> load(const std::string& folder, const std::string& name);
};
