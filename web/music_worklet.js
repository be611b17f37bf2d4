// The audio worklet: the HSC player and the OPL2 emulator (music_worklet.wasm) render every
// block in sample time at the context's own rate. Posts the player's snapshot whenever it
// changes, for a second after each time the page asks for it, and the peak level of the latest
// quarter second. A block is rendered several hundred times a second, so the views of the
// module's memory are made again only when it has grown.
"use strict";

class VelmoraMusic extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.wasm);
    // The module's few system imports (memory growth, an exit that never comes) do nothing.
    const imports = {};
    for (const entry of WebAssembly.Module.imports(module)) {
      imports[entry.module] = imports[entry.module] || {};
      imports[entry.module][entry.name] = () => 0;
    }
    this.wasm = new WebAssembly.Instance(module, imports).exports;
    this.wasm._initialize();
    this.lastInfo = new Uint8Array(40);
    this.views = { buffer: null, samples: null, info: null };
    this.frames = 0;
    this.infoUntil = 0;  // the frame until which the page wants the snapshots
    this.port.onmessage = (message) => this.command(message.data);
  }

  command(data) {
    if (data.start) {
      const song = this.wasm.velmora_song_buffer(data.start.length);
      new Uint8Array(this.wasm.memory.buffer, song, data.start.length).set(data.start);
      this.wasm.velmora_start(sampleRate);
    } else if (data.fade) {
      this.wasm.velmora_fade();
    } else if (data.stop) {
      this.wasm.velmora_stop();
    } else if (data.wantInfo) {
      this.infoUntil = this.frames + sampleRate;
    }
    this.postInfo();
  }

  // The rendered block and the player's snapshot as views, kept while the memory stays.
  view(samplesAt, count) {
    const views = this.views;
    const buffer = this.wasm.memory.buffer;
    if (views.buffer !== buffer || views.samples.byteOffset !== samplesAt ||
        views.samples.length !== count) {
      views.buffer = buffer;
      views.samples = new Float32Array(buffer, samplesAt, count);
      views.info = new Uint8Array(buffer, this.wasm.velmora_info(), 40);
    }
    return views;
  }

  postInfo() {
    const buffer = this.wasm.memory.buffer;
    const info = this.views.buffer === buffer ? this.views.info
                                              : new Uint8Array(buffer, this.wasm.velmora_info(), 40);
    for (let i = 0; i < 40; i++) {
      if (info[i] !== this.lastInfo[i]) {
        this.lastInfo = info.slice();
        this.port.postMessage({ info: this.lastInfo });
        return;
      }
    }
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    const count = channels[0].length;
    const samples = this.view(this.wasm.velmora_render(count), count).samples;
    for (const channel of channels) {
      channel.set(samples);
    }
    if (this.frames < this.infoUntil) {
      this.postInfo();
    }
    const before = this.frames;
    this.frames += count;
    if (Math.floor(before / (sampleRate / 4)) !== Math.floor(this.frames / (sampleRate / 4))) {
      this.port.postMessage({ level: { peak: this.wasm.velmora_peak(), frames: this.frames } });
    }
    return true;
  }
}

registerProcessor("velmora-music", VelmoraMusic);
