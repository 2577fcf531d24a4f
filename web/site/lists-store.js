// The TP lists the operator keeps in this browser (IndexedDB), each with
// what the engine read of it: { name, file: Blob, satellites: [{ name,
// longitude, tps }], tps, skippedCount, skipped }. A list of the same name
// replaces the one kept.
const kDatabase = 'zembra-tool';
const kStore = 'lists';

let opened = null;
function database() {
  opened ??= new Promise((resolve, reject) => {
    const request = indexedDB.open(kDatabase, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(kStore, { keyPath: 'name' });
    request.onsuccess = () => {
      const db = request.result;
      // A connection the browser closes (its data cleared, a newer page) is
      // opened again by the next call.
      db.onclose = () => { opened = null; };
      db.onversionchange = () => {
        db.close();
        opened = null;
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error);
  }).catch((error) => {
    opened = null;  // tried again next time
    throw error;
  });
  return opened;
}

async function transaction(mode, use) {
  const db = await database();
  return new Promise((resolve, reject) => {
    const tx = db.transaction(kStore, mode);
    const result = use(tx.objectStore(kStore));
    tx.oncomplete = () => resolve(result.result);
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error('the browser did not keep it'));
  });
}

export async function keptLists() {
  const lists = await transaction('readonly', (store) => store.getAll());
  return lists.sort((a, b) => a.name.localeCompare(b.name));
}

export function keepList(list) {
  return transaction('readwrite', (store) => store.put(list));
}

export function removeList(name) {
  return transaction('readwrite', (store) => store.delete(name));
}
