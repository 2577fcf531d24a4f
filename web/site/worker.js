// The engine's thread: the page never waits on it. Each request is one
// message; files pass through the engine's in-memory file system and are
// removed again once read.
import createEngine from './zembra-engine.js';

const engine = createEngine({
  onProgress: (table, line) => postMessage({ type: 'progress', table, line }),
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
});

// Calls an engine function with string arguments and returns its JSON.
function call(module, name, ...args) {
  const pointers = args.map((text) => {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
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

// A file's name in the in-memory file system: the operator's own, in a
// folder of its own, without what a path would make of it.
function place(module, folder, name) {
  module.FS.mkdirTree(folder);
  const safe = name.replace(/[/\0]/g, '_') || 'workbook';
  return `${folder}/${safe === '.' || safe === '..' ? '_' : safe}`;
}

function readIfThere(module, path) {
  try {
    return module.FS.readFile(path);
  } catch {
    return null;
  }
}

function removeTree(module, folder) {
  const { FS } = module;
  if (!FS.analyzePath(folder).exists) return;
  for (const entry of FS.readdir(folder)) {
    if (entry === '.' || entry === '..') continue;
    const path = `${folder}/${entry}`;
    if (FS.isDir(FS.stat(path).mode)) removeTree(module, path);
    else FS.unlink(path);
  }
  FS.rmdir(folder);
}

const requests = {
  open(module, { name, bytes }) {
    const workbook = place(module, '/in', name);
    module.FS.writeFile(workbook, new Uint8Array(bytes));
    const tpFile = '/out/tp.bin';
    module.FS.mkdirTree('/out');
    // Messages and the report name the workbook as the operator knows it.
    module.FS.chdir('/in');
    try {
      const result = call(module, 'open', workbook.slice('/in/'.length), tpFile, '');
      const tp = result.written ? readIfThere(module, tpFile) : null;
      const report = result.check?.report ? readIfThere(module, result.check.report) : null;
      return { result, tp, report };
    } finally {
      module.FS.chdir('/');
      removeTree(module, '/in');
      removeTree(module, '/out');
    }
  },
};

onmessage = async ({ data }) => {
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
