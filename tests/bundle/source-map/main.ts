// Stacks name the TypeScript source: the error's stack as the script reads it, a trace,
// and a command's rejection nobody handles (which ends the application).
import { formatCue, positionNow } from "./fault.ts";

Kavri.registerApp("KavriApp", (props, rootViewTag) => {
  try {
    formatCue(undefined);
  } catch (error) {
    console.log((error as Error).stack?.split("\n").slice(0, 2).join(" <- "));
  }
  console.trace("starting");
  const video = Kavri.createElement("RCTVideo", rootViewTag);
  setTimeout(() => {
    void positionNow(video);
  }, 10);
});
