// A small screen of the script's own elements: a box with a border, a label in a large
// font, an image, and a video playing the sample with a box of its own over its picture.
// Prints once the image has loaded and the video plays; plays until the window is closed.
Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  const box = Kavri.createElement("UIView", rootViewTag);
  Kavri.setFrame(box, { x: 20, y: 20, width: 160, height: 80 });
  Kavri.setProperties(box, { backgroundColor: "#0000ff", borderWidth: 8, borderColor: "#00ff00" });
  const label = Kavri.createElement("UILabel", rootViewTag);
  Kavri.setFrame(label, { x: 20, y: 140, width: 600, height: 120 });
  Kavri.setProperties(label, { text: "KAVRI 4217", fontSize: 80, fontWeight: "bold",
                               textColor: "#000000", textAlignment: "center" });
  const image = Kavri.createElement("UIImageView", rootViewTag);
  Kavri.setFrame(image, { x: 440, y: 20, width: 160, height: 80 });
  Kavri.setProperty(image, "resizeMode", "stretch");
  Kavri.addListener(image, "onImageLoad", ({ width, height }) => console.log(`image ${width}x${height}`));
  Kavri.addListener(image, "onImageError", ({ error }) => console.log(`image failed: ${JSON.stringify(error)}`));
  Kavri.setProperty(image, "uri",
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAFElEQVR4nGP4z8AAR0jM/wzUkwAAOn4f4QhCQp4AAAAASUVORK5CYII=");
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.setFrame(video, { x: 200, y: 270, width: 240, height: 80 });
  const mark = Kavri.createElement("UIView", video);  // over the video's picture
  Kavri.setFrame(mark, { x: 10, y: 10, width: 40, height: 40 });
  Kavri.setProperties(mark, { backgroundColor: "#ff0000" });
  Kavri.addListener(video, "onReadyForDisplay", () => console.log("video shows its picture"));
  Kavri.setProperties(video, { src: { uri: "@SAMPLE@" }, resizeMode: "stretch", repeat: true });
  const { width, height } = Kavri.screen();
  console.log(`screen ${width}x${height}`);
});
