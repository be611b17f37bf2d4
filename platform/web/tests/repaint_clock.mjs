// repaint_clock.mjs TEST_JS: runs web_repaint_clock_test in node against a stand-in for the
// page whose clock moves only when the program waits (no real time passes), and checks the
// frames it painted: every 16 while only characters blink, every 8 once the cursor shows, as
// the window repaints (window_machine_test.cpp).
import { createRequire } from "node:module";
import { resolve } from "node:path";

let micros = 1_000_000;
process.hrtime = () => [Math.floor(micros / 1e6), (micros % 1e6) * 1000];
const painted = [];
globalThis.VelmoraPage = {
  paint(rgba, frame) { painted.push(frame); },
  nextKey() { return null; },
  rest() {},
  wait(milliseconds) {
    if (milliseconds < 0) {
      throw new Error("the test's program waits for a key that never comes");
    }
    micros += Math.max(1, Math.round(milliseconds * 1000));
    return Promise.resolve();
  },
};

const want = [0, 16, 32, 48, 64, 64, 72, 80, 88, 96, 104, 112, 120, 128];
process.on("exit", (code) => {
  if (code === 0 && JSON.stringify(painted) !== JSON.stringify(want)) {
    console.error(`web: the page painted at frames ${painted.join(" ")}, not ${want.join(" ")}`);
    process.exitCode = 1;
  } else if (code === 0) {
    console.log("web: the page repaints on the frame clock (16 frames for blink, 8 with the cursor)");
  }
});
createRequire(import.meta.url)(resolve(process.argv[2]));
