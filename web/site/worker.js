// The engine's thread: the page never waits on it. Each request is one
// message; what the engine writes passes through its in-memory file system
// and is removed again once read.
import createEngine from './zembra-engine.js';

// The page sends the compiled engine first; it is instantiated here.
let engineArrived;
const compiledEngine = new Promise((resolve, reject) => {
  engineArrived = ({ module, error }) => (module ? resolve(module) : reject(new Error(error)));
});

const engine = compiledEngine.then((module) => createEngine({
  instantiateWasm(imports, receive) {
    WebAssembly.instantiate(module, imports).then(
      (instance) => receive(instance, module),
      (error) => postMessage({ type: 'broken', message: String(error?.message ?? error) }));
    return {};
  },
  // The site's address, for the character set tables (this worker's own
  // address is a blob's).
  siteUrl: new URL('./', import.meta.url).href,
  onProgress: (table, line) => postMessage({ type: 'progress', table, line }),
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
}));

// Calls an engine function with string arguments and returns its JSON.
function call(module, name, ...args) {
  const pointers = args.map((text) => {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    if (pointer === 0) throw new Error('the engine ran out of memory');
    module.stringToUTF8(text, pointer, size);
    return pointer;
  });
  try {
    const result = module[`_zembra_${name}`](...pointers);
    if (result === 0) throw new Error('the engine ran out of memory');
    const json = module.UTF8ToString(result);
    module._free(result);
    return JSON.parse(json);
  } finally {
    pointers.forEach((pointer) => module._free(pointer));
  }
}

function readIfThere(module, path) {
  try {
    return module.FS.readFile(path);
  } catch {
    return null;
  }
}

// The operator's file is mounted read-only in a folder of its own and read
// where it is, however large; nothing is copied. Messages and the report
// name it as the operator knows it: the engine runs in that folder.
function withFile(module, file, use) {
  const { FS } = module;
  FS.mkdirTree('/in');
  FS.mount(FS.filesystems.WORKERFS, { files: [file] }, '/in');
  FS.chdir('/in');
  try {
    return use(file.name);
  } finally {
    FS.chdir('/');
    FS.unmount('/in');
  }
}

const requests = {
  open(module, { file }) {
    const tpFile = '/tp.bin';
    try {
      const result = withFile(module, file, (name) => call(module, 'open', name, tpFile, ''));
      const tp = result.written ? readIfThere(module, tpFile) : null;
      const report = result.check?.report ? readIfThere(module, result.check.report) : null;
      if (report) module.FS.unlink(result.check.report);  // it lives on in the page
      return { result, tp, report };
    } finally {
      if (module.FS.analyzePath(tpFile).exists) module.FS.unlink(tpFile);
    }
  },
};

onmessage = async ({ data }) => {
  if (data.type === 'engine') {
    engineArrived(data);
    return;
  }
  const { id, type, payload } = data;
  try {
    const module = await engine;
    const answer = requests[type](module, payload);
    const transfer = [answer.tp, answer.report].filter(Boolean).map((b) => b.buffer);
    postMessage({ type: 'answer', id, answer }, transfer);
  } catch (error) {
    postMessage({ type: 'failure', id, message: String(error?.message ?? error) });
  }
};

engine.then(
  () => postMessage({ type: 'ready' }),
  (error) => postMessage({ type: 'broken', message: String(error?.message ?? error) }),
);
