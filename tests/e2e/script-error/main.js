// A script error ends the application with status 1 after printing its message and stack.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  Kavri.createElement("RCTVideo", rootViewTag);
  setTimeout(function tick() {
    console.log("about to fail");
    null.property = 1;
  }, 250);
});
