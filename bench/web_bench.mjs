// `make bench`, the web page's part: the engine's size, the time from the
// page's load to the findings of examples/channels.xlsx, and check of
// big.xlsx (200,000 rows) in the page against zembra-tp natively. Medians
// of RUNS runs; the targets follow, as in run_bench.sh.
// usage: ZEMBRA_SITE=... ZEMBRA_TP=... node bench/web_bench.mjs BIG.xlsx
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, nativeTp, serveSite, site } from '../web/tests/harness.mjs';

const root = resolve(import.meta.dirname, '..');
const runs = Number(process.env.RUNS ?? 5);
const big = process.argv[2];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

const wasm = readFileSync(join(site, 'zembra-engine.wasm'));
const sizes = { raw: wasm.length / 1e6, gzip: gzipSync(wasm, { level: 9 }).length / 1e3 };

const server = await serveSite();
const browser = await launch();

// From a fresh page's load (nothing cached) to the findings shown, as the
// page's own clock tells it: to the engine ready, then from the file chosen
// to the findings (the time the operator takes to choose it left out).
async function loadToFindings(file) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${server.origin}/`);
  await page.waitForFunction(() => !document.getElementById('workbook').disabled);
  await page.setInputFiles('#workbook', file);
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'done',
    null, { timeout: 300000 });
  const elapsed = await page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name)[0].startTime;
    return at('engine-ready') + (at('findings-shown') - at('import-start'));
  });
  await context.close();
  return elapsed;
}

// One import in a page that is ready, from the file chosen to the findings.
async function importTime(page, file) {
  const start = performance.now();
  await page.setInputFiles('#workbook', file);
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'done',
    null, { timeout: 300000 });
  return performance.now() - start;
}

const channels = join(root, 'examples/channels.xlsx');
const load = [];
for (let k = 0; k < runs; k++) load.push(await loadToFindings(channels));

const context = await browser.newContext();
const page = await context.newPage();
await page.goto(`${server.origin}/`);
await page.waitForFunction(() => !document.getElementById('workbook').disabled);
const inPage = [];
const native = [];
for (let k = 0; k < runs; k++) {
  inPage.push(await importTime(page, big));
  const start = performance.now();
  try {
    execFileSync(nativeTp, ['check', big], { stdio: 'ignore' });
  } catch (error) {
    if (typeof error.status !== 'number') throw error;  // findings give status 4
  }
  native.push(performance.now() - start);
}
await browser.close();
server.stop();

const ratio = median(inPage) / median(native);
console.log(`web page (${runs} runs each, medians)`);
console.log(`  zembra-engine.wasm            ${sizes.raw.toFixed(2)} MB, ${sizes.gzip.toFixed(0)} KB gzipped`);
console.log(`  load to findings, channels    ${median(load).toFixed(0)} ms`);
console.log(`  check big.xlsx in the page    ${median(inPage).toFixed(0)} ms (zembra-tp ${median(native).toFixed(0)} ms, ${ratio.toFixed(2)}x)`);
console.log();
const checks = [
  [`.wasm ${sizes.raw.toFixed(2)} MB, at most 1.5 MB`, sizes.raw <= 1.5],
  [`.wasm gzipped ${sizes.gzip.toFixed(0)} KB, at most 600 KB`, sizes.gzip <= 600],
  [`load to the findings of channels.xlsx ${median(load).toFixed(0)} ms, at most 1000 ms`, median(load) <= 1000],
  [`check big.xlsx in the page ${ratio.toFixed(2)}x zembra-tp, at most 5x`, ratio <= 5],
];
for (const [label, held] of checks) console.log(`  ${held ? 'ok  ' : 'MISS'}  ${label}`);
const missed = checks.filter(([, held]) => !held).length;
console.log(missed === 0 ? '\nevery web target holds' : `\n${missed} web targets missed`);
