// session.mjs SITE EXPECTED PROGRAM SCRIPT: a whole session of one program in headless
// Chromium, typed with real key events from SCRIPT (one line per rest, as web_frames reads
// it). At every rest and at the end the canvas must equal, pixel for pixel, the native
// renderer's frame of the same screen in the same blink phase (EXPECTED, from web_frames).
// Also checks that the music plays and is not silent, that the information screen's live view
// moves, that each saved file downloads byte for byte as the native program wrote it and is
// still listed after a reload, that the keys note names F1 only for orderform, and that the end
// is reported with exit status 0. Then, for joinform, that the page without a program offers
// both, each with its first screen, and that a save the page's storage refuses ends the
// program with runtime error 101; for orderform, that the Ctrl-Break button ends it with 255.
import { mkdtemp, readFile, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { OpenBrowser } from "./chromium.mjs";

const [site, expected, program, scriptFile] = process.argv.slice(2);
const kLaterMs = 3000;
const kKeyNames = {
  enter: ["Enter"], esc: ["Escape"], up: ["ArrowUp"], down: ["ArrowDown"],
  left: ["ArrowLeft"], right: ["ArrowRight"], pgup: ["PageUp"], pgdn: ["PageDown"],
  f1: ["F1"], "alt-s": ["Alt", "KeyS"],
};

function Fail(message) {
  throw new Error(`${program}: ${message}`);
}

async function Until(page, what, test, seconds = 60) {
  try {
    await page.waitForFunction(test, { timeout: seconds * 1000, polling: 20 });
  } catch {
    Fail(`timed out waiting for ${what}`);
  }
}

// Types a line of the script: characters as they stand, {names} as keys.
async function Type(page, line) {
  for (const [, name, text] of line.matchAll(/\{([^}]+)\}|([^{]+)/g)) {
    if (text) {
      await page.keyboard.type(text);
      continue;
    }
    const keys = kKeyNames[name] || Fail(`unknown key {${name}}`);
    for (const key of keys) {
      await page.keyboard.down(key);
    }
    for (const key of [...keys].reverse()) {
      await page.keyboard.up(key);
    }
  }
}

// The whole line reaches the program at once, as the native run queues it.
async function TypeAtOnce(page, line) {
  await page.evaluate(() => { VelmoraPage.holdKeys = true; });
  await Type(page, line);
  await page.evaluate(() => VelmoraPage.releaseKeys());
}

// Waits for the program's next rest after `rests` of them; returns the count.
async function NextRest(page, rests, what) {
  await Until(page, what, `VelmoraPage.resting && VelmoraPage.rests > ${rests}`);
  return page.evaluate(() => VelmoraPage.rests);
}

async function Canvas(page) {
  const shot = await page.evaluate(() => {
    const data = VelmoraPage.context.getImageData(0, 0, 720, 400).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    }
    return { pixels: btoa(text), frame: VelmoraPage.frame };
  });
  return { pixels: Buffer.from(shot.pixels, "base64"), frame: shot.frame };
}

async function CompareWithNative(page, name) {
  const { pixels, frame } = await Canvas(page);
  const phase = Math.floor(frame / 8) % 4;
  const want = await readFile(join(expected, `${name}-${phase}.rgba`));
  let differ = 0;
  for (let i = 0; i < want.length; i++) {
    differ += pixels[i] !== want[i] ? 1 : 0;
  }
  if (differ > 0) {
    Fail(`${name} (frame ${frame}): ${differ} bytes differ from the native frame`);
  }
}

async function Session(browser, base) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  const downloads = await mkdtemp(join(tmpdir(), "velmora-downloads-"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.goto(`${base}/?program=${program}`);
  // The keys note names F1 only where the program has a use for it.
  const namesF1 = await page.$eval("#f1-key", (span) => !span.hidden);
  if (namesF1 !== (program === "orderform")) {
    Fail(`the keys note ${namesF1 ? "names" : "leaves out"} F1`);
  }

  const lines = (await readFile(scriptFile, "utf8")).split("\n").filter((line) => line !== "");
  let rests = 0;
  for (const [i, line] of lines.entries()) {
    rests = await NextRest(page, rests, `rest ${i}`);
    await CompareWithNative(page, `shot-${i}`);
    const [now, later] = line.split(" | ");
    await TypeAtOnce(page, now);
    if (later !== undefined) {
      // A screen that never rests: the information screen, whose live view follows the song.
      await new Promise((done) => setTimeout(done, kLaterMs / 2));
      const before = await Canvas(page);
      await new Promise((done) => setTimeout(done, kLaterMs / 2));
      const after = await Canvas(page);
      if (before.pixels.equals(after.pixels)) {
        Fail("the information screen's live view did not move");
      }
      await TypeAtOnce(page, later);
    }
  }
  const level = await page.evaluate(() => VelmoraAudio.level);
  if (!(level.frames > 0 && level.peak > 0)) {
    Fail(`the music is not playing (${JSON.stringify(level)})`);
  }

  await Until(page, "the end", "document.body.dataset.exitStatus !== undefined", 120);
  const status = await page.evaluate(() => document.body.dataset.exitStatus);
  if (status !== "0") {
    Fail(`ended with exit status ${status}`);
  }
  await CompareWithNative(page, `shot-${lines.length}`);

  // Every file the native run saved, downloaded from the page's list.
  for (const name of await readdir(join(expected, "files"))) {
    const link = await page.$(`#files a[download="${name}"]`);
    if (!link) {
      Fail(`no download link for ${name}`);
    }
    await link.click();
    const file = join(downloads, name);
    let bytes = null;
    for (let tries = 0; tries < 200 && bytes === null; tries++) {
      bytes = await readFile(file).catch(() => null);
      if (bytes === null) {
        await new Promise((done) => setTimeout(done, 50));
      }
    }
    if (bytes === null || !bytes.equals(await readFile(join(expected, "files", name)))) {
      Fail(`the downloaded ${name} differs from the native file`);
    }
  }
  // The files stay in the page's storage: a reload lists them again.
  await page.reload();
  for (const name of await readdir(join(expected, "files"))) {
    await Until(page, `${name} listed after a reload`, `document.querySelector('#files a[download="${name}"]') !== null`);
  }
  if (errors.length > 0) {
    Fail(`page errors: ${errors.join("; ")}`);
  }
  await page.close();
  await rm(downloads, { recursive: true, force: true });
}

// Without ?program= the page offers both programs.
async function Chooser(browser, base) {
  const page = await browser.newPage();
  await page.goto(`${base}/`);
  const links = await page.$$eval("#chooser:not([hidden]) a.program", (all) =>
    all.map((link) => link.getAttribute("href")));
  if (links.join() !== "?program=joinform,?program=orderform") {
    Fail(`the page offers ${JSON.stringify(links)}`);
  }
  // Each choice shows its program's first screen, whole.
  await Until(page, "the chooser's screens", `[...document.querySelectorAll("a.program img")]
    .every((image) => image.complete)`, 10);
  const screens = await page.$$eval("a.program img", (all) =>
    all.map((image) => `${image.naturalWidth}x${image.naturalHeight}`));
  if (screens.join() !== "720x400,720x400") {
    Fail(`the chooser's screens are ${JSON.stringify(screens)}`);
  }
  // ...pixel for pixel: a screen shrunk to a card's width shimmers.
  const shown = await page.$$eval("a.program img", (all) =>
    all.map((image) => `${image.getBoundingClientRect().width}x${image.getBoundingClientRect().height}`));
  if (shown.join() !== "720x400,720x400") {
    Fail(`the chooser shows its screens at ${JSON.stringify(shown)}`);
  }
  // A program's screen stands on the middle line of the heading's and footer's column, also
  // where there is room beside it.
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`${base}/?program=joinform`);
  const middles = await page.evaluate(() => ["header", "#screen", "footer"].map((what) => {
    const box = document.querySelector(what).getBoundingClientRect();
    return box.left + box.width / 2;
  }));
  if (Math.max(...middles) - Math.min(...middles) > 1) {
    Fail(`the heading, the screen and the footer are centred at ${JSON.stringify(middles)}`);
  }
  await page.close();
}

// Storage that refuses the file: the save fails as a failed write does on DOS, with the runtime
// error shown on the page and its number as the exit status.
async function FailedSave(browser, base) {
  const context = await browser.createBrowserContext();  // storage of its own, empty
  const page = await context.newPage();
  await page.goto(`${base}/?program=${program}`);
  await page.evaluate(() => { Files.put = () => Promise.reject(new Error("quota exceeded")); });
  let rests = 0;
  for (const keys of ["{enter}", "{enter}", "{alt-s}"]) {
    rests = await NextRest(page, rests, "a rest before a refused save");
    await TypeAtOnce(page, keys);
  }
  await Until(page, "the end", "document.body.dataset.exitStatus !== undefined");
  const [status, text] = await page.evaluate(() => [document.body.dataset.exitStatus,
                                                    document.getElementById("status").textContent]);
  if (status !== "101" || !text.includes("Runtime error 101 at ")) {
    Fail(`a refused save ended with ${status}: ${text}`);
  }
  if ((await page.$$("#files a")).length !== 0) {
    Fail("a refused save is offered for download");
  }
  await context.close();
}

async function CtrlBreakButton(browser, base) {
  const page = await browser.newPage();
  await page.goto(`${base}/?program=${program}`);
  await Until(page, "the menu", "VelmoraPage.resting");
  await page.click("#ctrl-break");
  await Until(page, "the end", "document.body.dataset.exitStatus !== undefined");
  const status = await page.evaluate(() => document.body.dataset.exitStatus);
  if (status !== "255") {
    Fail(`Ctrl-Break ended it with exit status ${status}`);
  }
  await page.close();
}

const { browser, base, close } = await OpenBrowser(site);
try {
  await Session(browser, base);
  if (program === "joinform") {
    await Chooser(browser, base);
    await FailedSave(browser, base);
  }
  if (program === "orderform") {
    await CtrlBreakButton(browser, base);
  }
  console.log(`${program}: the whole session matches the native program`);
} finally {
  await close();
}
