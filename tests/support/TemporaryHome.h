#pragma once

#include <optional>
#include <string>

// A fresh, empty application home directory under /tmp for the lifetime of a test. While
// it lives it is the file manager's home directory; destroying it removes the directory
// with everything in it and gives back the home directory that was chosen before.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> previous_;
};
