/*
 * Gives each host test its own bundle folder on disk and resets the process-wide application and
 * main bundle path around it, so that one test's state does not reach the next. Tests write the
 * script bundle themselves when they need it and read the captured messages from the log.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/ScriptRuntime.h"
#include "platform/Foundation/NSBundle.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/core/TestLoop.h"

// A fresh application, a main bundle in a new temporary folder (with or without the script
// bundle) and the runtime log captured.
class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavri-host-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    bundle = pattern;
    std::filesystem::create_directories(bundle / "resources");
    NSBundle::setMainBundlePath(bundle.string());
    UIApplication::sharedApplication().reset();
    setLogFunction(
        [this](LogLevel level, const char*, unsigned, const char*, const std::string& message) {
          log.push_back({level, message});
        });
  }
  void TearDown() override {
    // The log function captures this fixture, so it is removed before the fixture is destroyed.
    setLogFunction(nullptr);
    UIApplication::sharedApplication().reset();
    NSBundle::setMainBundlePath("");
    std::filesystem::remove_all(bundle);
  }
  std::filesystem::path writeScriptBundle() {
    auto path = bundle / "resources" / "main.jsbundle";
    // The temporary stream closes at the end of the statement, so the content is written before
    // the path is returned.
    std::ofstream(path) << "// script\n";
    return path;
  }

  struct Line {
    LogLevel level;
    std::string message;
  };
  TestLoop loop;
  std::filesystem::path bundle;
  std::vector<Line> log;
};
