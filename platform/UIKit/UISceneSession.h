#pragma once

#include <string>

// The system's record of one scene: its role and configuration name.
struct UISceneSession {
  std::string role = "UIWindowSceneSessionRoleApplication";
  std::string configurationName = "Default Configuration";
};

// What the system passes along with a scene connection (URLs, activities); empty here.
struct UISceneConnectionOptions {};
