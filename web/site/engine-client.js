// The page's side of the engine's worker: requests as promises, progress as
// it comes, and a cancel that ends the worker and starts a fresh one.
//
// The worker is made from a tiny script of the page's own (a blob), so that
// it runs under the page's Content-Security-Policy: a worker loaded from the
// site would run under its response's headers, which a static host may not
// set.
function workerUrl() {
  const script = `import ${JSON.stringify(new URL('./worker.js', import.meta.url).href)};`;
  return URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
}

// The engine, compiled once while the page loads (the browser compiles as
// the bytes arrive) and handed to each worker the page starts, so that a
// worker needs no second download and a cancel restarts at once. A failed
// compile is tried again by the next worker.
let compiled = null;
function compiledEngine() {
  compiled ??= WebAssembly.compileStreaming(fetch(new URL('./zembra-engine.wasm', import.meta.url)))
    .catch((error) => {
      compiled = null;
      throw error;
    });
  return compiled;
}

export class EngineClient {
  constructor({ onReady, onProgress, onBroken }) {
    this.onReady = onReady;
    this.onProgress = onProgress;
    this.onBroken = onBroken;
    this.pending = new Map();
    this.nextId = 1;
    this.url = workerUrl();
    this.start();
  }

  start() {
    this.ready = false;
    this.broken = false;
    this.worker = new Worker(this.url, { type: 'module' });
    this.worker.onmessage = ({ data }) => this.receive(data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.stop(`it stopped: ${event.message || 'it could not be loaded'}`);
    };
    const worker = this.worker;
    compiledEngine().then(
      (module) => worker.postMessage({ type: 'engine', module }),
      (error) => worker.postMessage({ type: 'engine', error: String(error?.message ?? error) }));
  }

  receive(data) {
    if (data.type === 'ready') {
      this.ready = true;
      return this.onReady();
    }
    if (data.type === 'broken') return this.stop(`it could not start: ${data.message}`);
    if (data.type === 'progress') return this.onProgress(data.table, data.line);
    const request = this.pending.get(data.id);
    if (!request) return undefined;
    this.pending.delete(data.id);
    if (data.type === 'answer') {
      request.resolve(data.answer);
    } else {
      // An engine that failed may be left in any state: the requests after
      // this one go to a fresh one.
      request.reject(new Error(data.message));
      this.restart();
    }
    return undefined;
  }

  // Ends the worker; a message it sent before it ended is not heard.
  terminate() {
    this.worker.onmessage = null;
    this.worker.onerror = null;
    this.worker.terminate();
    this.ready = false;
  }

  // A fresh worker, and the requests still open sent to it again.
  restart() {
    this.terminate();
    this.start();
    for (const [id, { type, payload }] of this.pending) this.worker.postMessage({ id, type, payload });
  }

  // An engine that cannot run is not started again on its own (it would
  // fail again at once): every request open fails, and the next one tries
  // once more.
  stop(message) {
    this.terminate();
    const error = new Error(`the engine ${message}`);
    for (const request of this.pending.values()) request.reject(error);
    this.pending.clear();
    this.broken = true;
    this.onBroken(message);
  }

  // A request made while the engine starts waits in the worker's queue.
  request(type, payload) {
    if (this.broken) this.start();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { type, payload, resolve, reject });
      this.worker.postMessage({ id, type, payload });
    });
  }

  // Ends what the engine is doing for the requests of one type (an
  // import): they fail as cancelled; the others are done by a fresh engine.
  cancel(type) {
    for (const [id, request] of this.pending) {
      if (request.type !== type) continue;
      const error = new Error('cancelled');
      error.cancelled = true;
      request.reject(error);
      this.pending.delete(id);
    }
    this.restart();
  }
}
