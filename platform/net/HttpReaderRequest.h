#pragma once

#include <cstddef>
#include <string>

// A reader's request to the HTTP layer, from its head (the request line and the fields, without
// the blank line): what the layer needs of it. Pure: safe on any thread.
struct HttpReaderRequest {
  std::string method;
  std::string target;
  // The Range field's value; empty without one.
  std::string range;
  // The connection is not kept after the answer: HTTP/1.0, "Connection: close", or a request
  // with a body (not a reader's).
  bool close = false;

  // A head that is no request gives an empty method.
  static HttpReaderRequest parse(const std::string& head);
  // "/<path>/<index>/<name>": the load's path and the index (at most 9 digits); false for any
  // other target.
  static bool parseTarget(const std::string& target, std::string& path, std::size_t& index);
};
