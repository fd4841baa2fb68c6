// The page's sound output on the browser's audio thread (an AudioWorklet):
// plays the mono samples the program mixes on the page's own thread. It asks
// page.js for them ahead of time, in batches, and page.js sends each batch
// back as a Float32Array of the frames asked for. A batch that comes late
// leaves silence, never a stall.

class PicotamOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    // Frames to keep on hand: enough to ride out the page's thread being busy
    // with a stretch of the game, little enough to be heard at once.
    this.ahead = options.processorOptions.ahead;
    this.batches = [];
    this.offset = 0;  // into batches[0]
    this.queued = 0;  // frames come and not yet played
    this.asked = 0;   // frames asked for and not yet come
    this.port.onmessage = ({ data }) => {
      this.asked -= data.length;
      this.queued += data.length;
      this.batches.push(data);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let done = 0;
    while (done < out.length && this.batches.length > 0) {
      const batch = this.batches[0];
      const n = Math.min(out.length - done, batch.length - this.offset);
      out.set(batch.subarray(this.offset, this.offset + n), done);
      done += n;
      this.offset += n;
      this.queued -= n;
      if (this.offset === batch.length) {
        this.batches.shift();
        this.offset = 0;
      }
    }
    out.fill(0, done);
    // Half of what it keeps on hand is gone: ask for the rest in one batch.
    if (this.queued + this.asked <= this.ahead / 2) {
      const frames = this.ahead - this.queued - this.asked;
      this.asked += frames;
      this.port.postMessage(frames);
    }
    return true;
  }
}

registerProcessor('picotam-output', PicotamOutput);
