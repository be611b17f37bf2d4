// bench.mjs SITE WASM_BUILD: the web page's figures, each beside a floor built and run in the
// same run: the transfer size of each program's page (every file it loads, gzipped as a web
// server would send it) beside an emcc -O2 canvas hello by the same compiler; the time from
// loading to the first frame (median of five loads); the CPU the whole browser (every
// Chromium process, the audio worklet's thread included) uses over ten seconds at each
// program's menu with the music playing, in turn with a page that runs a silent AudioWorklet
// with the same latency hint, three rounds; and a painted frame against the renderer alone in
// WebAssembly (web_paint_benchmark). Ratios are printed with their spread over the rounds.
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { OpenBrowser } from "./chromium.mjs";

const [built, wasmBuild] = process.argv.slice(2);
const kPrograms = ["joinform", "orderform"];
const kLoads = 5;
const kCpuSeconds = 10;
const kCpuRounds = 3;
const kTransferGoal = 64000;
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString());

// The site and the floors, served together from a folder of this run.
const site = mkdtempSync(join(tmpdir(), "velmora-bench-"));
cpSync(built, site, { recursive: true });

// The CPU floor: a page whose AudioWorklet renders silence, started by a click, with the
// page's own latency hint.
const hint = /kLatencyHint\s*=\s*"(\w+)"/.exec(readFileSync(join(built, "page.js"), "utf8"))[1];
writeFileSync(join(site, "floor_worklet.js"),
              'registerProcessor("silence", class extends AudioWorkletProcessor {\n' +
              "  process() { return true; }\n});\n");
writeFileSync(join(site, "floor.html"), `<!doctype html><meta charset="utf-8"><title>floor</title>
<canvas width="720" height="400"></canvas>
<script>
addEventListener("pointerdown", async () => {
  const context = new AudioContext({ latencyHint: "${hint}" });
  await context.audioWorklet.addModule("floor_worklet.js");
  new AudioWorkletNode(context, "silence", { numberOfInputs: 0, outputChannelCount: [2] })
    .connect(context.destination);
  await context.resume();
  window.floorRunning = true;
}, { once: true });
</script>
`);

// The transfer floor: a canvas filled by WebAssembly, from the same emcc at -O2.
writeFileSync(join(site, "hello.c"), `#include <emscripten.h>
#include <stdint.h>
#include <stdlib.h>
EM_JS(void, show, (const uint8_t* rgba), {
  const canvas = document.querySelector("canvas").getContext("2d");
  canvas.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 720 * 400 * 4),
                                    720, 400), 0, 0);
});
int main(void) {
  uint8_t* rgba = malloc(720 * 400 * 4);
  for (int i = 0; i < 720 * 400 * 4; i++) rgba[i] = i % 4 == 3 ? 255 : (uint8_t)(i / 2880);
  show(rgba);
  return 0;
}
`);
execFileSync("emcc", ["-O2", join(site, "hello.c"), "-o", join(site, "hello.js")],
             { stdio: ["ignore", "ignore", "inherit"] });

const Gzipped = (files) => files.reduce(
  (sum, file) => sum + gzipSync(readFileSync(join(site, file)), { level: 9 }).length, 0);

function TransferSize(program) {
  return Gzipped(["index.html", "page.css", "page.js", `${program}.js`, `${program}.wasm`,
                  "music_worklet.js", "music_worklet.wasm"]);
}

// The rounds' ratios: median, range.
function Spread(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return `${sorted[Math.floor(sorted.length / 2)].toFixed(2)}x (median of ${sorted.length} ` +
         `rounds; ${sorted[0].toFixed(2)}-${sorted[sorted.length - 1].toFixed(2)}x)`;
}

// CPU seconds used so far by the process and everything it started.
function TreeCpuSeconds(root) {
  const parents = new Map();
  const ticks = new Map();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(pid), Number(fields[1]));
      ticks.set(Number(pid), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => pid === root || (parents.has(pid) && pid > 1 && inTree(parents.get(pid)));
  let sum = 0;
  for (const [pid, count] of ticks) {
    sum += inTree(pid) ? count : 0;
  }
  return sum / ticksPerSecond;
}

const Sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function FirstFrameMs(browser, base, program) {
  const times = [];
  for (let i = 0; i < kLoads; i++) {
    const page = await browser.newPage();
    await page.goto(`${base}/?program=${program}`);
    await page.waitForFunction("VelmoraPage.firstFrameAt !== null", { timeout: 30000 });
    times.push(await page.evaluate(() => VelmoraPage.firstFrameAt));
    await page.close();
  }
  return times.sort((a, b) => a - b)[Math.floor(kLoads / 2)];
}

async function MenuCpu(browser, base, program) {
  const page = await browser.newPage();
  await page.goto(`${base}/?program=${program}`);
  await page.waitForFunction("VelmoraPage.resting", { timeout: 60000, polling: 20 });
  if (program === "joinform") {
    // From the opening screen to the role menu.
    await page.keyboard.press("Enter");
    await page.waitForFunction("VelmoraPage.resting && VelmoraPage.rests >= 2",
                               { timeout: 60000, polling: 20 });
  } else {
    await page.mouse.click(5, 5);  // the gesture that starts the music
  }
  await Sleep(1000);
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  const task = async () => (await cdp.send("Performance.getMetrics")).metrics
    .find((metric) => metric.name === "TaskDuration").value;
  const pid = browser.process().pid;
  const [task0, tree0] = [await task(), TreeCpuSeconds(pid)];
  await Sleep(kCpuSeconds * 1000);
  const [task1, tree1] = [await task(), TreeCpuSeconds(pid)];
  await page.close();
  return {
    mainThread: (100 * (task1 - task0)) / kCpuSeconds,
    browser: (100 * (tree1 - tree0)) / kCpuSeconds,
  };
}

// The whole browser's CPU, in percent of a core, over kCpuSeconds with `page` open and settled;
// the page is closed after.
async function BrowserCpu(browser, page) {
  await Sleep(1000);
  const pid = browser.process().pid;
  const before = TreeCpuSeconds(pid);
  await Sleep(kCpuSeconds * 1000);
  const used = TreeCpuSeconds(pid) - before;
  await page.close();
  return (100 * used) / kCpuSeconds;
}

// The same browser with the silent-worklet floor playing.
async function FloorCpu(browser, base) {
  const page = await browser.newPage();
  await page.goto(`${base}/floor.html`);
  await page.mouse.click(5, 5);
  await page.waitForFunction("window.floorRunning === true", { timeout: 30000, polling: 20 });
  return BrowserCpu(browser, page);
}

// The same browser with one empty page, for comparison.
async function IdleBrowserCpu(browser) {
  const page = await browser.newPage();
  await page.goto("about:blank");
  return BrowserCpu(browser, page);
}

const hello = Gzipped(["hello.js", "hello.wasm"]);
console.log(`transfer floor: an emcc -O2 canvas hello ${(hello / 1000).toFixed(1)} KB gzipped`);
for (const program of kPrograms) {
  const size = TransferSize(program);
  console.log(`${program}: transfer ${(size / 1000).toFixed(1)} KB gzipped, ` +
              `${(size / hello).toFixed(1)}x the hello (goal at most ${kTransferGoal / 1000} KB)`);
}
console.log(execFileSync("node", ["--no-experimental-fetch",
                                join(wasmBuild, "bin", "web_paint_benchmark.js")]).toString()
  .trimEnd());

const { browser, base, close } = await OpenBrowser(site);
try {
  console.log(`the browser with an empty page: ${(await IdleBrowserCpu(browser)).toFixed(1)}% of a core`);
  for (const program of kPrograms) {
    console.log(`${program}: load to first frame ${(await FirstFrameMs(browser, base, program)).toFixed(0)} ms (median of ${kLoads})`);
  }
  // In turn, so that other work on the machine weighs on the floor and the programs alike.
  const ratios = new Map(kPrograms.map((program) => [program, []]));
  for (let round = 1; round <= kCpuRounds; round++) {
    const floor = await FloorCpu(browser, base);
    const line = [`round ${round}: a silent worklet (latency hint "${hint}") ${floor.toFixed(1)}%`];
    for (const program of kPrograms) {
      const cpu = await MenuCpu(browser, base, program);
      ratios.get(program).push(cpu.browser / floor);
      line.push(`${program} at the menu with music ${cpu.browser.toFixed(1)}% (main thread ` +
                `${cpu.mainThread.toFixed(2)}%)`);
    }
    console.log(`${line.join(", ")} of a core, whole browser, over ${kCpuSeconds} s`);
  }
  for (const program of kPrograms) {
    console.log(`${program}: whole-browser CPU at the menu ${Spread(ratios.get(program))} the ` +
                "silent worklet's (goal at most 1.15x)");
  }
} finally {
  await close();
  rmSync(site, { recursive: true, force: true });
}
