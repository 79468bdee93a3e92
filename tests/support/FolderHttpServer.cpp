/*
 * Wraps an OriginHttpServer and cuts each recorded request head down to its first line, for
 * counting requests.
 */
#include "tests/support/FolderHttpServer.h"

FolderHttpServer::FolderHttpServer(std::string folder) : server_(std::move(folder)) {}

std::vector<std::string> FolderHttpServer::requests() const {
  std::vector<std::string> lines;
  for (const auto& request : server_.requests()) {
    lines.push_back(request.head.substr(0, request.head.find("\r\n")));
  }
  return lines;
}
