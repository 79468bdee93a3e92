#pragma once

#include <map>
#include <string>

// A named filter as it was applied to an image: its name and the numeric inputs it ran with.
// Images remember the filters that made them so that a renderer that cannot call a filtering
// handler for every frame (a media engine with its own filter graph) can apply the same
// filters its own way.
struct CIFilterRecord {
  std::string name;
  std::map<std::string, double> numbers;

  bool operator==(const CIFilterRecord&) const = default;
};
