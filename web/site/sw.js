// Keeps the site for use offline: every file is fetched from the network
// when there is one (so an update arrives at once) and from the cache when
// there is none. All of it is cached at the first visit, the character set
// tables too (an .xls in any code page opens offline).
const CACHE = 'zembra-tool-site';
const FILES = ['./', 'index.html', 'style.css', 'app.js', 'engine-client.js', 'texts.js',
  'files.js', 'band-plan.js', 'plans-view.js', 'lists-store.js', 'lists-view.js', 'tp-file-view.js',
  'worker.js', 'zembra-engine.js', 'zembra-engine.wasm', 'icon.svg', 'THIRD-PARTY-NOTICES.txt'];

async function keepTheSite() {
  const cache = await caches.open(CACHE);
  await cache.addAll(FILES);
  const list = await fetch('charsets/list.txt');
  if (!list.ok) throw new Error('no list of character set tables');
  const tables = (await list.text()).split('\n').filter(Boolean).map((name) => `charsets/${name}`);
  await cache.addAll(['charsets/list.txt', ...tables]);
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepTheSite().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
