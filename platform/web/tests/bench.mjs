// bench.mjs SITE WASM_BUILD NATIVE_BUILD: the web page's figures, each beside a floor built
// and run in the same run: the transfer size of each program's page (every file it loads,
// gzipped as a web server would send it) beside an emcc -O2 canvas hello by the same compiler;
// the time from loading to the first frame (median of five loads); the CPU the whole browser
// (every Chromium process, the audio worklet's thread included) uses over ten seconds at each
// program's menu with the music playing, in turn with a page that runs a silent AudioWorklet
// with the same latency hint and with the page's own music worklet playing the program's song
// on a page of its own, which tells the music's share from the rest of the page's, three
// rounds; and a painted frame against the renderer alone in WebAssembly
// (web_paint_benchmark). Ratios are printed with their spread over the rounds.
import { execFileSync } from "node:child_process";
import {
  cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { OpenBrowser } from "./chromium.mjs";

const [built, wasmBuild, nativeBuild] = process.argv.slice(2);
const kPrograms = ["joinform", "orderform"];
const kSongs = { joinform: "JoinSong.hsc", orderform: "OrderSong.hsc" };
const kLoads = 5;
const kCpuSeconds = 10;
const kCpuRounds = 3;
const kTransferGoal = 64000;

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
  window.playing = true;
}, { once: true });
</script>
`);

// The music alone: the page's worklet and module playing a program's song (?song=NAME, from
// the art the native tools render), with nothing else on the page.
mkdirSync(join(site, "art"));
execFileSync(join(nativeBuild, "tools", "render_art"), [join(site, "art")], { stdio: "ignore" });
writeFileSync(join(site, "music_alone.html"), `<!doctype html><meta charset="utf-8">
<title>the music alone</title>
<script>
addEventListener("pointerdown", async () => {
  const name = new URLSearchParams(location.search).get("song");
  const song = new Uint8Array(await (await fetch("art/" + name)).arrayBuffer());
  const wasm = await (await fetch("music_worklet.wasm")).arrayBuffer();
  const context = new AudioContext({ latencyHint: "${hint}" });
  await context.audioWorklet.addModule("music_worklet.js");
  const node = new AudioWorkletNode(context, "velmora-music",
    { numberOfInputs: 0, outputChannelCount: [2], processorOptions: { wasm } });
  node.connect(context.destination);
  node.port.postMessage({ start: song });
  await context.resume();
  window.playing = true;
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

// The run time of every thread of the process and of everything it started, by thread, in
// nanoseconds as the scheduler counts it (a process's own figures are whole clock ticks, too
// coarse for a few percent of a core over ten seconds).
function TreeThreadTimes(root) {
  const parents = new Map();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => pid === root || (parents.has(pid) && pid > 1 && inTree(parents.get(pid)));
  const times = new Map();
  for (const pid of [...parents.keys()].filter(inTree)) {
    try {
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const schedstat = readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8");
        times.set(`${pid}/${tid}`, Number(schedstat.split(" ")[0]));
      }
    } catch {
      // gone meanwhile
    }
  }
  return times;
}

// The CPU seconds the tree's threads used between two readings (a thread that ended between
// them is not counted; the browser's threads live as long as it does).
function CpuSecondsBetween(before, after) {
  let sum = 0;
  for (const [thread, time] of after) {
    sum += time - (before.get(thread) || 0);
  }
  return sum / 1e9;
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
  const [task0, tree0] = [await task(), TreeThreadTimes(pid)];
  await Sleep(kCpuSeconds * 1000);
  const [task1, tree1] = [await task(), TreeThreadTimes(pid)];
  await page.close();
  return {
    mainThread: (100 * (task1 - task0)) / kCpuSeconds,
    browser: (100 * CpuSecondsBetween(tree0, tree1)) / kCpuSeconds,
  };
}

// The whole browser's CPU, in percent of a core, over kCpuSeconds with `page` open and settled;
// the page is closed after.
async function BrowserCpu(browser, page) {
  await Sleep(1000);
  const pid = browser.process().pid;
  const before = TreeThreadTimes(pid);
  await Sleep(kCpuSeconds * 1000);
  const used = CpuSecondsBetween(before, TreeThreadTimes(pid));
  await page.close();
  return (100 * used) / kCpuSeconds;
}

// The same browser with a page that starts playing on a click: the silent-worklet floor or
// the music alone.
async function PlayingPageCpu(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.mouse.click(5, 5);
  await page.waitForFunction("window.playing === true", { timeout: 30000, polling: 20 });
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
  const ratios = new Map(kPrograms.map((program) => [program, { menu: [], music: [] }]));
  for (let round = 1; round <= kCpuRounds; round++) {
    const floor = await PlayingPageCpu(browser, `${base}/floor.html`);
    const line = [`round ${round}: a silent worklet (latency hint "${hint}") ${floor.toFixed(1)}%`];
    for (const program of kPrograms) {
      const cpu = await MenuCpu(browser, base, program);
      const music = await PlayingPageCpu(browser,
                                         `${base}/music_alone.html?song=${kSongs[program]}`);
      ratios.get(program).menu.push(cpu.browser / floor);
      ratios.get(program).music.push(music / floor);
      line.push(`${program} at the menu with music ${cpu.browser.toFixed(1)}% (main thread ` +
                `${cpu.mainThread.toFixed(2)}%), its music alone ${music.toFixed(1)}%`);
    }
    console.log(`${line.join(", ")} of a core, whole browser, over ${kCpuSeconds} s`);
  }
  for (const program of kPrograms) {
    console.log(`${program}: whole-browser CPU at the menu ${Spread(ratios.get(program).menu)} ` +
                "the silent worklet's (goal at most 1.15x); its music alone, with no page, " +
                `${Spread(ratios.get(program).music)}`);
  }
} finally {
  await close();
  rmSync(site, { recursive: true, force: true });
}
