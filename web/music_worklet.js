// The audio worklet: the HSC player and the OPL2 emulator (music_worklet.wasm) render every
// block in sample time at the context's own rate. Posts the player's snapshot whenever it
// changes, and the peak level of the latest quarter second.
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
    this.peak = 0;
    this.frames = 0;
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
    }
    this.postInfo();
  }

  postInfo() {
    const info = new Uint8Array(this.wasm.memory.buffer, this.wasm.velmora_info(), 40);
    if (!info.every((byte, i) => byte === this.lastInfo[i])) {
      this.lastInfo = info.slice();
      this.port.postMessage({ info: this.lastInfo });
    }
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    const count = channels[0].length;
    const pointer = this.wasm.velmora_render(count);
    const samples = new Int16Array(this.wasm.memory.buffer, pointer, count);
    for (let i = 0; i < count; i++) {
      const value = samples[i] / 32768;
      this.peak = Math.max(this.peak, Math.abs(samples[i]));
      for (const channel of channels) {
        channel[i] = value;
      }
    }
    this.postInfo();
    const before = this.frames;
    this.frames += count;
    if (Math.floor(before / (sampleRate / 4)) !== Math.floor(this.frames / (sampleRate / 4))) {
      this.port.postMessage({ level: { peak: this.peak, frames: this.frames } });
      this.peak = 0;
    }
    return true;
  }
}

registerProcessor("velmora-music", VelmoraMusic);
