// A script error ends the application with status 1 after printing its message and stack.
"use strict";
AppRegistry.registerComponent("KavriApp", function () {
  return function (props, rootTag) {
    UIManager.createView("RCTVideo", rootTag);
    setTimeout(function tick() {
      console.log("about to fail");
      null.property = 1;
    }, 250);
  };
});
