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

// Where the engine finds the kept lists: "lists/<name>", a line each (the
// page keeps them under names without a line break).
const listPaths = (lists) => lists.map(({ name }) => `lists/${name}`).join('\n');

// The operator's files are mounted read-only in a folder of their own and
// read where they are, however large; nothing is copied. Messages and the
// report name them as the operator knows them: the engine runs in that
// folder, the kept lists in its "lists" folder.
function withFiles(module, { files = [], lists = [], blobs = [] }, use) {
  const { FS } = module;
  FS.mkdirTree('/in');
  FS.mount(FS.filesystems.WORKERFS, {
    files,
    blobs: [...blobs, ...lists.map(({ name, file }) => ({ name: `lists/${name}`, data: file }))],
  }, '/in');
  try {
    FS.chdir('/in');
    return use(listPaths(lists));
  } finally {
    FS.chdir('/');
    FS.unmount('/in');
  }
}

// Reads what the engine wrote to path, and removes it.
function takeFile(module, path) {
  if (!module.FS.analyzePath(path).exists) return null;
  const bytes = module.FS.readFile(path);
  module.FS.unlink(path);
  return bytes;
}

const requests = {
  open(module, { file, lists }) {
    const tpFile = '/tp.bin';
    try {
      const result = withFiles(module, { files: [file], lists },
        (paths) => call(module, 'open', file.name, tpFile, paths));
      const tp = result.written ? takeFile(module, tpFile) : null;
      // The report lives on in the page.
      const report = result.check?.report ? takeFile(module, result.check.report) : null;
      return { result, tp, report };
    } finally {
      takeFile(module, tpFile);
    }
  },
  list(module, { file }) {
    return { result: withFiles(module, { files: [file] }, () => call(module, 'list', file.name)) };
  },
  show(module, { file }) {
    return { result: withFiles(module, { files: [file] }, () => call(module, 'show', file.name, '')) };
  },
  // Two files of one name (from two folders) are told apart as old/ and new/.
  diff(module, { older, newer }) {
    const same = older.name === newer.name;
    const names = same ? [`old/${older.name}`, `new/${newer.name}`] : [older.name, newer.name];
    const mounted = same
      ? { blobs: [{ name: names[0], data: older }, { name: names[1], data: newer }] }
      : { files: [older, newer] };
    return { result: withFiles(module, mounted, () => call(module, 'diff', ...names, '')) };
  },
  // The workbook is written in a folder of the in-memory file system, next
  // to the lists, so that what new says names it as the operator saves it.
  new(module, { lists, satellites, lnb, name }) {
    const { FS } = module;
    FS.mkdirTree('/new/lists');
    FS.mount(FS.filesystems.WORKERFS, {
      blobs: lists.map(({ name, file }) => ({ name, data: file })),
    }, '/new/lists');
    try {
      FS.chdir('/new');
      const result = call(module, 'new', listPaths(lists), satellites.join('\n'), lnb, name);
      return { result, workbook: result.status === 0 ? takeFile(module, `/new/${name}`) : null };
    } finally {
      FS.chdir('/');
      FS.unmount('/new/lists');
      takeFile(module, `/new/${name}`);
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
    const transfer = [answer.tp, answer.report, answer.workbook].filter(Boolean).map((b) => b.buffer);
    postMessage({ type: 'answer', id, answer }, transfer);
  } catch (error) {
    postMessage({ type: 'failure', id, message: String(error?.message ?? error) });
  }
};

engine.then(
  () => postMessage({ type: 'ready' }),
  (error) => postMessage({ type: 'broken', message: String(error?.message ?? error) }),
);
