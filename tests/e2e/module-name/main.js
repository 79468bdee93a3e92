// --module names the application the bundle registered under another name than KavriApp.
Kavri.registerApp("MyTvApp", (props, rootViewTag) => {
  console.log(`MyTvApp started under root ${rootViewTag}`);
});
