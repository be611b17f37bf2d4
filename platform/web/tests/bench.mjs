// bench.mjs SITE: the web page's figures. Prints the transfer size of each program's page
// (every file it loads, gzipped as a web server would send it), the time from the start of
// loading to the first frame on the canvas (median of five loads), and the CPU that the page
// uses at the program's menu with the music playing: the page's main thread, and the whole
// browser (every Chromium process, the audio worklet's thread included), over ten seconds,
// beside the same browser holding an empty page.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { OpenBrowser } from "./chromium.mjs";

const site = process.argv[2];
const kPrograms = ["joinform", "orderform"];
const kLoads = 5;
const kCpuSeconds = 10;
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString());

function TransferSize(program) {
  const files = ["index.html", "page.css", "page.js", `${program}.js`, `${program}.wasm`,
                 "music_worklet.js", "music_worklet.wasm"];
  return files.reduce((sum, file) => sum + gzipSync(readFileSync(join(site, file)),
                                                     { level: 9 }).length, 0);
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

// The same browser with one empty page, for comparison.
async function IdleBrowserCpu(browser) {
  const page = await browser.newPage();
  await page.goto("about:blank");
  await Sleep(1000);
  const pid = browser.process().pid;
  const before = TreeCpuSeconds(pid);
  await Sleep(kCpuSeconds * 1000);
  const used = TreeCpuSeconds(pid) - before;
  await page.close();
  return (100 * used) / kCpuSeconds;
}

const { browser, base, close } = await OpenBrowser(site);
try {
  console.log(`the browser with an empty page: ${(await IdleBrowserCpu(browser)).toFixed(1)}% of a core`);
  for (const program of kPrograms) {
    console.log(`${program}: transfer size ${(TransferSize(program) / 1024).toFixed(1)} KiB gzipped`);
    console.log(`${program}: load to first frame ${(await FirstFrameMs(browser, base, program)).toFixed(0)} ms (median of ${kLoads})`);
    const cpu = await MenuCpu(browser, base, program);
    console.log(`${program}: CPU at the menu with music: page main thread ${cpu.mainThread.toFixed(2)}% of a core, whole browser ${cpu.browser.toFixed(1)}% (over ${kCpuSeconds} s)`);
  }
} finally {
  await close();
}
