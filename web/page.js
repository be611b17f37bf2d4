// The page around a program: picks the program from ?program=, shows the canvas at a whole
// number of device pixels per VGA pixel, queues key events for the program, plays the music in
// an audio worklet, and keeps saved files in IndexedDB, each offered for download.
//
// The program's side calls VelmoraPage and VelmoraAudio (platform/web/*.cpp).
"use strict";

const kPrograms = ["joinform", "orderform"];
const kWidth = 720;
const kHeight = 400;
const kDiskWriteError = 101;  // DOS's error number for a write that did not reach the disk
// Music for a form needs no interactive latency, and keys take no path through the audio: with
// "playback" the audio service and the worklet wake for larger blocks, a third less often.
const kLatencyHint = "playback";

// Keys the browser is left to act on: reload, full screen, its tools, and Ctrl or Meta
// combinations other than the ones the programs use (Ctrl-Y, Ctrl-C, Ctrl-Break).
function BrowserKeeps(event) {
  if (["F5", "F11", "F12"].includes(event.code) || event.metaKey) {
    return true;
  }
  return event.ctrlKey && !event.altKey && !["KeyY", "KeyC", "Pause"].includes(event.code);
}

const VelmoraPage = {
  program: null,
  canvas: null,
  context: null,
  frame: -1,          // the VGA frame number of the picture on the canvas
  paints: 0,
  firstFrameAt: null,  // performance.now() of the first picture
  exit: null,          // {code, line} once the program has ended
  keys: [],
  holdKeys: false,     // keys stay queued here until released (the tests type a line at once)
  rests: 0,            // how often the program has waited for a key with none queued
  resting: false,
  waker: null,
  timer: null,
  links: new Map(),    // file name -> its <li>

  paint(rgba, frame) {
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    this.context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0);
    this.frame = frame;
    this.paints++;
    if (this.firstFrameAt === null) {
      this.firstFrameAt = performance.now();
    }
  },

  nextKey() { return this.keys.length > 0 && !this.holdKeys ? this.keys.shift() : null; },

  rest() {
    this.rests++;
    this.resting = true;
  },

  // Resolves after `milliseconds` (never for -1), or at once when a key event comes.
  wait(milliseconds) {
    if (milliseconds >= 0) {
      VelmoraAudio.keepInfo();  // a program at work may read the player's snapshot any moment
    }
    return new Promise((resolve) => {
      this.waker = resolve;
      if (milliseconds >= 0) {
        this.timer = setTimeout(() => this.wake(), milliseconds);
      }
    });
  },

  releaseKeys() {
    this.holdKeys = false;
    if (this.keys.length > 0) {
      this.resting = false;
      this.wake();
    }
  },

  wake() {
    clearTimeout(this.timer);
    this.timer = null;
    const waker = this.waker;
    this.waker = null;
    if (waker) {
      waker();
    }
  },

  queue(event) {
    this.keys.push(event);
    if (!this.holdKeys) {
      this.resting = false;
      this.wake();
    }
  },

  ended(code, line) {
    this.exit = { code, line };
    document.body.dataset.exitStatus = String(code);
    const status = document.getElementById("status");
    status.textContent = `${this.program} has ended (exit status ${code}).`;
    if (line) {
      status.textContent += ` ${line}`;
    }
    VelmoraAudio.close();
  },

  async storageEstimate() {
    try {
      const estimate = await navigator.storage.estimate();
      return { total: estimate.quota, free: Math.max(0, estimate.quota - estimate.usage) };
    } catch (error) {
      return { total: -1, free: -1 };
    }
  },

  async storeFile(name, bytes) {
    try {
      await Files.put(name, bytes);
    } catch (error) {
      console.error(`saving ${name}:`, error);
      return kDiskWriteError;
    }
    this.listFile(name, bytes);
    return 0;
  },

  listFile(name, bytes) {
    let item = this.links.get(name);
    if (!item) {
      item = document.createElement("li");
      this.links.set(name, item);
      const list = document.getElementById("files");
      const names = [...this.links.keys()].sort();
      list.insertBefore(item, list.children[names.indexOf(name)] || null);
    }
    const old = item.querySelector("a");
    if (old) {
      URL.revokeObjectURL(old.href);
    }
    const link = document.createElement("a");
    link.download = name;
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.textContent = name;
    item.replaceChildren(link, ` (${bytes.length} bytes)`);
  },
};

// Saved files, by name, in the page's IndexedDB.
const Files = {
  db: null,
  open() {
    if (!this.db) {
      this.db = new Promise((resolve, reject) => {
        const request = indexedDB.open("velmora-forms", 1);
        request.onupgradeneeded = () => request.result.createObjectStore("files");
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return this.db;
  },
  async put(name, bytes) {
    const db = await this.open();
    await new Promise((resolve, reject) => {
      const transaction = db.transaction("files", "readwrite");
      transaction.objectStore("files").put(bytes, name);
      transaction.oncomplete = resolve;
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    });
  },
  async all() {
    const db = await this.open();
    return new Promise((resolve, reject) => {
      const store = db.transaction("files").objectStore("files");
      const names = store.getAllKeys();
      const contents = store.getAll();
      contents.onsuccess = () =>
        resolve(names.result.map((name, i) => [name, new Uint8Array(contents.result[i])]));
      contents.onerror = () => reject(contents.error);
    });
  },
};

// The music: a worklet running its own small module (music_worklet.wasm) with the player and
// the emulator. Commands wait until the worklet is ready; the first key or click starts the
// sound, as browsers want.
const VelmoraAudio = {
  context: null,
  node: null,
  pending: [],
  info: null,
  infoAskedAt: -Infinity,
  level: { peak: 0, frames: 0 },
  wanted: false,  // a key or click came before the context was there

  async open() {
    try {
      const wasm = await (await fetch("music_worklet.wasm")).arrayBuffer();
      this.context = new AudioContext({ latencyHint: kLatencyHint });
      await this.context.audioWorklet.addModule("music_worklet.js");
      this.node = new AudioWorkletNode(this.context, "velmora-music", {
        numberOfInputs: 0,
        outputChannelCount: [2],
        processorOptions: { wasm },
      });
      this.node.port.onmessage = (message) => {
        if (message.data.info) {
          this.info = message.data.info;
        }
        if (message.data.level) {
          this.level = message.data.level;
        }
      };
      this.node.connect(this.context.destination);
      for (const command of this.pending) {
        this.node.port.postMessage(command);
      }
      this.pending = [];
      if (this.wanted) {
        this.resume();
      }
    } catch (error) {
      console.error("no music:", error);
    }
  },

  send(command) {
    if (this.node) {
      this.node.port.postMessage(command);
    } else {
      this.pending.push(command);
    }
  },

  resume() {
    this.wanted = true;
    if (this.node && this.context.state === "suspended" && !VelmoraPage.exit) {
      this.context.resume().then(() => {
        if (!VelmoraPage.exit) {
          document.getElementById("status").textContent = `${VelmoraPage.program} is running.`;
        }
      });
    }
  },

  close() {
    if (this.context) {
      this.context.suspend();
    }
  },

  // Character 7: a short square-wave beep, as from the PC's speaker, beside the music.
  beep() {
    if (!this.context || this.context.state !== "running") {
      return;
    }
    const tone = new OscillatorNode(this.context, { type: "square", frequency: 896 });
    const level = new GainNode(this.context, { gain: 0.1 });
    tone.connect(level).connect(this.context.destination);
    tone.start();
    tone.stop(this.context.currentTime + 0.2);
  },

  startSong(bytes) { this.send({ start: bytes }); },
  fadeSong() { this.send({ fade: true }); },
  stopSong() { this.send({ stop: true }); },
  // The worklet sends the player's snapshots for a second after each request, besides one at
  // each command. The page asks while the program is at work (a timed wait, a snapshot read),
  // so the snapshot is as fresh as ever when the information screen reads it; while the program
  // rests at a menu, the page hears from the worklet only its level, four times a second.
  keepInfo() {
    const now = performance.now();
    if (now - this.infoAskedAt > 250) {
      this.infoAskedAt = now;
      this.send({ wantInfo: true });
    }
  },

  playerInfo() {
    this.keepInfo();
    return this.info;
  },
};

function FitScreen() {
  const box = document.getElementById("screen-box");
  const full = document.fullscreenElement === box;
  const ratio = window.devicePixelRatio || 1;
  const width = full ? window.innerWidth : window.innerWidth - 360;
  const height = full ? window.innerHeight : window.innerHeight - 120;
  // A whole number of device pixels per VGA pixel keeps every pixel sharp.
  const scale = Math.max(1, Math.floor(Math.min((width * ratio) / kWidth,
                                                 (height * ratio) / kHeight)));
  VelmoraPage.canvas.style.width = `${(kWidth * scale) / ratio}px`;
  VelmoraPage.canvas.style.height = `${(kHeight * scale) / ratio}px`;
}

function KeyEvent(event) {
  const text = [...event.key].length === 1 ? event.key.codePointAt(0) : 0;
  const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                    (event.getModifierState("AltGraph") ? 8 : 0) |
                    (event.getModifierState("NumLock") ? 16 : 0);
  return { kind: 1, code: event.code, text, modifiers };
}

function StartProgram(program) {
  VelmoraPage.program = program;
  document.title = `${program} - velmora forms`;
  document.getElementById("player").hidden = false;
  const canvas = document.getElementById("screen");
  VelmoraPage.canvas = canvas;
  VelmoraPage.context = canvas.getContext("2d", { alpha: false });
  FitScreen();
  window.addEventListener("resize", FitScreen);
  document.addEventListener("fullscreenchange", FitScreen);

  document.getElementById("fullscreen").addEventListener("click", () => {
    document.getElementById("screen-box").requestFullscreen();
    canvas.focus();
  });
  if (program === "orderform") {
    document.getElementById("f1-key").hidden = false;
    const button = document.getElementById("ctrl-break");
    button.hidden = false;
    button.addEventListener("click", () => {
      VelmoraAudio.resume();
      VelmoraPage.queue({ kind: 1, code: "Pause", text: 0, modifiers: 2 });
      canvas.focus();
    });
  }

  window.addEventListener("keydown", (event) => {
    VelmoraAudio.resume();
    if (VelmoraPage.exit) {
      return;
    }
    if (!BrowserKeeps(event)) {
      event.preventDefault();
    }
    VelmoraPage.queue(KeyEvent(event));
  });
  // A key's release too: Space released on a focused button would press it.
  window.addEventListener("keyup", (event) => {
    if (VelmoraPage.exit || BrowserKeeps(event)) {
      return;
    }
    event.preventDefault();
    if (event.key === "Alt") {
      VelmoraPage.queue({ kind: 2, code: event.code, text: 0, modifiers: 0 });
    }
  });
  window.addEventListener("pointerdown", () => VelmoraAudio.resume());
  canvas.focus();

  Files.all()
    .then((files) => files.forEach(([name, bytes]) => VelmoraPage.listFile(name, bytes)))
    .catch((error) => console.error("no saved files:", error));

  // The program starts at once; its music commands wait until the worklet is there.
  const music = VelmoraAudio.open();
  window.Module = {
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onRuntimeInitialized: () => {
      music.then(() => {
        if (VelmoraPage.exit) {
          return;  // the end's own line stays
        }
        const status = document.getElementById("status");
        if (!VelmoraAudio.node) {
          status.textContent = `${program} is running, without music: this browser offers no audio worklet here.`;
        } else if (VelmoraAudio.context.state !== "running") {
          status.textContent = `${program} is running. Press a key or click to start the music.`;
        } else {
          status.textContent = `${program} is running.`;
        }
      });
    },
  };
  const script = document.createElement("script");
  script.src = `${program}.js`;
  document.body.appendChild(script);
}

const chosen = new URLSearchParams(location.search).get("program");
if (kPrograms.includes(chosen)) {
  StartProgram(chosen);
} else {
  document.getElementById("chooser").hidden = false;
}
