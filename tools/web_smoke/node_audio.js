// Node has no Web Audio: a silent context of the browser's shape lets SDL's
// audio driver open, so that SDL_mixer decodes sounds as it does in a page.
// Nothing is ever played, and a page never loads this file.
if (typeof AudioContext === 'undefined' && typeof process === 'object') {
  globalThis.AudioContext = class {
    constructor() { this.sampleRate = 44100; this.state = 'running'; this.destination = {}; }
    createScriptProcessor() { return { connect() {}, disconnect() {}, onaudioprocess: null }; }
    resume() { return Promise.resolve(); }
    suspend() { return Promise.resolve(); }
    close() { return Promise.resolve(); }
  };
  // No microphone either.
  if (typeof navigator === 'undefined') globalThis.navigator = {};
  if (typeof document === 'undefined') {
    globalThis.document = { addEventListener() {}, removeEventListener() {}, getElementById() { return null; } };
  }
}
