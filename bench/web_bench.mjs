// `make bench`, the web page's part: the engine's size, the time from the
// page's load to the findings of examples/channels.xlsx, what drawing the
// band plans adds to an import, and check of big.xlsx (200,000 rows) in the
// page against zembra-tp natively. Medians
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

// From the plans' start to the frame painted with them (a task queued from
// that frame's animation callback runs once it is painted), so that the
// layout and paint they cost are counted too.
function untilPainted(start) {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(() =>
    resolve(performance.now() - start))));
}

async function plansTime(page, file) {
  await page.setInputFiles('#workbook', file);
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'done'
    && document.getElementById('plans').dataset.state === 'drawn');
  return page.evaluate(`(${untilPainted})(performance.getEntriesByName('plans-start').at(-1).startTime)`);
}

// 200 satellites of 20 TPs each, a finding on every fifth TP, drawn by the
// page's own code (a TP file holds about 20 such satellites, so no
// workbook's import gives as many plans with their TPs).
async function manyPlansTime(page) {
  return page.evaluate(`(async () => {
    const { showPlans } = await import('./plans-view.js');
    const findings = [];
    const satellites = Array.from({ length: 200 }, (_, s) => ({
      name: 'Satellite ' + s, longitude: s / 10 + 'E', sheet: 'Sheet1', line: s * 21 + 2,
      localFre1: 9750, localFre2: 10600, written: true, lnb: { low: 10700, high: 12750 },
      receiver: [[7600, 8800], [10700, 12750]], tpsNotKept: 0,
      tps: Array.from({ length: 20 }, (_, t) => {
        const line = s * 21 + 3 + t;
        if (t % 5 === 0) findings.push({ kind: 'tp-conflict', sheet: 'Sheet1', line, message: 'conflict' });
        return { sheet: 'Sheet1', line, frequency: 10714 + t * 97, polarity: t % 2 ? 'V' : 'H',
          symbolRate: 27500, kept: 'written' };
      }),
    }));
    const section = document.getElementById('plans');
    section.hidden = false;
    document.getElementById('result').hidden = false;
    const start = performance.now();
    showPlans(document.getElementById('plans-list'), { satellites, satellitesNotKept: 0 }, findings, findings.length, 'many.xlsx');
    return (${untilPainted})(start);
  })()`);
}

const channels = join(root, 'examples/channels.xlsx');
const load = [];
for (let k = 0; k < runs; k++) load.push(await loadToFindings(channels));

const context = await browser.newContext();
const page = await context.newPage();
await page.goto(`${server.origin}/`);
await page.waitForFunction(() => !document.getElementById('workbook').disabled);
const plans = [];
const manyPlans = [];
for (let k = 0; k < runs; k++) {
  plans.push(await plansTime(page, channels));
  manyPlans.push(await manyPlansTime(page));
}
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
console.log(`  band plans of channels.xlsx   ${median(plans).toFixed(0)} ms added to its import`);
console.log(`  band plans, 200 satellites    ${median(manyPlans).toFixed(0)} ms`);
console.log(`  check big.xlsx in the page    ${median(inPage).toFixed(0)} ms (zembra-tp ${median(native).toFixed(0)} ms, ${ratio.toFixed(2)}x)`);
console.log();
const checks = [
  [`.wasm ${sizes.raw.toFixed(2)} MB, at most 1.5 MB`, sizes.raw <= 1.5],
  [`.wasm gzipped ${sizes.gzip.toFixed(0)} KB, at most 600 KB`, sizes.gzip <= 600],
  [`load to the findings of channels.xlsx ${median(load).toFixed(0)} ms, at most 1000 ms`, median(load) <= 1000],
  [`band plans of channels.xlsx ${median(plans).toFixed(0)} ms, at most 100 ms`, median(plans) <= 100],
  [`band plans of 200 satellites ${median(manyPlans).toFixed(0)} ms, at most 1000 ms`, median(manyPlans) <= 1000],
  [`check big.xlsx in the page ${ratio.toFixed(2)}x zembra-tp, at most 5x`, ratio <= 5],
];
for (const [label, held] of checks) console.log(`  ${held ? 'ok  ' : 'MISS'}  ${label}`);
const missed = checks.filter(([, held]) => !held).length;
console.log(missed === 0 ? '\nevery web target holds' : `\n${missed} web targets missed`);
