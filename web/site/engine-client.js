// The page's side of the engine's worker: requests as promises, progress as
// it comes, and a cancel that ends the worker and starts a fresh one.
export class EngineClient {
  constructor({ onReady, onProgress, onBroken }) {
    this.onReady = onReady;
    this.onProgress = onProgress;
    this.onBroken = onBroken;
    this.pending = new Map();
    this.nextId = 1;
    this.start();
  }

  start() {
    this.ready = false;
    this.worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
    this.worker.onmessage = ({ data }) => this.receive(data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(`the engine stopped: ${event.message || 'it could not be loaded'}`);
    };
  }

  receive(data) {
    if (data.type === 'ready') {
      this.ready = true;
      return this.onReady();
    }
    if (data.type === 'broken') return this.fail(`the engine could not start: ${data.message}`);
    if (data.type === 'progress') return this.onProgress(data.table, data.line);
    const request = this.pending.get(data.id);
    if (!request) return undefined;
    this.pending.delete(data.id);
    if (data.type === 'answer') {
      request.resolve(data.answer);
    } else {
      // An engine that failed may be left in any state: the next request
      // gets a fresh one.
      request.reject(new Error(data.message));
      this.restart();
    }
    return undefined;
  }

  // Every open request fails, the worker is replaced.
  fail(message) {
    for (const request of this.pending.values()) request.reject(new Error(message));
    this.pending.clear();
    this.onBroken(message);
    this.restart();
  }

  restart() {
    this.worker.terminate();
    this.start();
  }

  // A request made while the engine starts waits in the worker's queue.
  request(type, payload, transfer = []) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, type });
      this.worker.postMessage({ id, type, payload }, transfer);
    });
  }

  // Ends whatever the engine is doing: its requests fail as cancelled.
  cancel() {
    for (const request of this.pending.values()) {
      const error = new Error('cancelled');
      error.cancelled = true;
      request.reject(error);
    }
    this.pending.clear();
    this.restart();
  }
}
