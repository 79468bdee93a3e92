// The initial properties given on the command line (--props) reach the start function.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  console.log(`props ${JSON.stringify(props)}, root ${rootViewTag}`);
  console.log(`title ${props.title}, start at ${props.startAt} s`);
});
