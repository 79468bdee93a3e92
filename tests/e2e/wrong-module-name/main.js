// A bundle that registered another name than the one kavri-app runs: the error says which
// names the bundle registered and how to choose (--module, or the default's name).
Kavri.registerApp("MyTvApp", (props, rootViewTag) => {
  console.log("never started");
});
