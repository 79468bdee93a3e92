// A small application written as TypeScript modules, bundled by scripts/bundle.
import { describeTracks, type Track } from "./tracks.ts";
import { loaded } from "./video.ts";

Kavri.registerApp("KavriApp", async (props, rootViewTag) => {
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.setProperty(video, "src", { uri: String(props.uri ?? "https://example.com/a.mp4") });
  const { duration, audioTracks } = await loaded(video);
  console.log(`loaded ${duration} s`);
  const tracks: Track[] = audioTracks.map(({ language, title }) => ({ language, title }));
  console.log(describeTracks(tracks));
  const position = await Kavri.VideoManager.getCurrentPosition(video);
  console.log(`position ${position}`);
  Kavri.removeElement(video);
});
