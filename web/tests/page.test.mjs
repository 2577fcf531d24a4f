// The page against zembra-tp: the same findings, TP files and reports for
// every workbook of the tests and examples; bad input told as zembra-tp
// tells it, with the page usable after; a long import cancelled.
import assert from 'node:assert/strict';
import { readdirSync, writeFileSync, mkdtempSync, truncateSync, copyFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { makeLongWorkbook } from './long_workbook.mjs';
import { download, importFile, native, nativeResults, openPage, site, siteAndBrowser } from './harness.mjs';

const root = resolve(import.meta.dirname, '../..');
const workbooks = ['tests/data', 'examples'].flatMap((folder) =>
  readdirSync(join(root, folder)).filter((name) => /\.(xlsx|xlsm|xls|ods|fods)$/.test(name))
    .map((name) => join(root, folder, name)));

let context;
let page;
const shared = siteAndBrowser(async ({ browser, server }) => {
  context = await browser.newContext({ acceptDownloads: true });
  page = await openPage(context, server.origin);
});

// The findings as the page lists them, from zembra-tp's JSON.
function expectedFindings(json) {
  return json.findings.map(({ kind, sheet, line, message }) => ({ kind, sheet, line, message }));
}

test('every workbook gives the findings, TP file and report of zembra-tp', async () => {
  assert.ok(workbooks.length >= 8, `workbooks found: ${workbooks}`);
  for (const file of workbooks) {
    const expected = await nativeResults(file);
    const shown = await importFile(page, file);
    const what = `${file}: ${shown.status}`;
    assert.deepEqual(shown.findings, expectedFindings(expected.json), what);
    assert.equal(shown.findingCount, expected.json.findingCount, what);
    const counts = Object.entries(expected.json.counts).filter(([, n]) => n > 0)
      .map(([kind, n]) => `${n} ${kind}`).join(', ');
    if (expected.json.findingCount > 0)
      assert.ok(shown.findingsHeading.includes(`(${counts})`), `${what}: ${shown.findingsHeading}`);
    assert.equal(shown.failed, !expected.json.imported, what);
    if (expected.json.imported) {
      assert.match(shown.summary, new RegExp(`^${expected.json.satellites} satellites?, ${expected.json.tps} TPs?, ${expected.json.recordBytes} of 2016 record bytes used`), what);
    }
    if (expected.tp) {
      const tp = await download(page, '#save');
      assert.equal(tp.name, file.split('/').pop().replace(/\.[^.]*$/, '.bin'), what);
      assert.ok(tp.bytes.equals(expected.tp), `${what}: the TP file differs from zembra-tp build's`);
    } else {
      assert.equal(shown.saveShown, false, what);
    }
    if (expected.report) {
      const report = await download(page, '#save-report');
      assert.ok(report.bytes.equals(expected.report), `${what}: the report differs from zembra-tp's`);
      assert.equal(shown.reportShown, !expected.json.imported, what);
    }
  }
  assert.deepEqual(page.errors, []);
  assert.deepEqual(page.foreign, []);
});

test('bad input is told as zembra-tp tells it, and the page stays usable', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'zembra-web-bad-'));
  const cases = {
    'empty.xlsx': Buffer.alloc(0),
    'notes.xlsx': Buffer.from('Satellites to add next week: Astra 19.2E\n'),
    'picture.ods': Buffer.from('89504e470d0a1a0a0000000d4948445200000001', 'hex'),
  };
  for (const [name, bytes] of Object.entries(cases)) writeFileSync(join(folder, name), bytes);
  // A workbook cut short, as a broken download leaves it.
  copyFileSync(join(root, 'examples/channels.xlsx'), join(folder, 'cut.xlsx'));
  truncateSync(join(folder, 'cut.xlsx'), 3000);
  // 100 MB that are no workbook.
  writeFileSync(join(folder, 'huge.xls'), Buffer.alloc(100 * 1024 * 1024, 0x41));
  for (const name of [...Object.keys(cases), 'cut.xlsx', 'huge.xls']) {
    const file = join(folder, name);
    const expected = await nativeResults(file);
    const shown = await importFile(page, file);
    assert.equal(shown.failed, true, name);
    assert.deepEqual(shown.findings, expectedFindings(expected.json), name);
    const report = await download(page, '#save-report');
    assert.ok(report.bytes.equals(expected.report), `${name}: the report differs`);
  }
  // Usable after all of it.
  const good = await importFile(page, join(root, 'examples/channels.xlsx'));
  assert.equal(good.failed, false);
  assert.deepEqual(page.errors, []);
});

test('a long import shows how far it is and can be cancelled', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'zembra-web-long-'));
  const big = join(folder, 'long.xlsx');
  makeLongWorkbook(big, 400000);
  const [reading] = page.workers();
  const ended = new Promise((resolve) => reading.once('close', resolve));
  let started = 0;
  page.on('worker', () => started++);
  await page.setInputFiles('#workbook', big);
  await page.waitForFunction(() => /line \d+/.test(document.getElementById('progress-text').textContent),
    null, { timeout: 60000 });
  // A TP file chosen meanwhile waits behind the import; the cancel ends the
  // import alone, and the TP file is shown by the fresh engine.
  const tpFile = join(folder, 'channels.bin');
  assert.equal((await native(['build', join(root, 'examples/channels.xlsx'), '-o', tpFile])).status, 0);
  await page.setInputFiles('#tp-files', tpFile);
  await page.click('#cancel');
  await page.waitForFunction(() => /^'channels.bin': 6 satellites/.test(document.getElementById('tp-status').textContent));
  await page.waitForFunction(() => /cancelled/.test(document.getElementById('status').textContent));
  assert.equal(await page.isHidden('#busy'), true);
  // The engine that read it was ended, and a fresh one started.
  await ended;
  await page.waitForFunction(() => !document.getElementById('workbook').disabled);
  assert.equal(started, 1);
  const good = await importFile(page, join(root, 'examples/channels.xlsx'));
  assert.equal(good.failed, false);
  assert.deepEqual(page.errors, []);
});

test('an engine that cannot be loaded is told, and not started again and again', async () => {
  const context = await shared.browser.newContext();
  await context.route('**/zembra-engine.wasm', (route) => route.abort());
  const page = await context.newPage();
  let started = 0;
  page.on('worker', () => started++);
  await page.goto(`${shared.server.origin}/`);
  await page.waitForFunction(() => /could not start/.test(document.getElementById('status').textContent));
  await page.waitForTimeout(1500);
  assert.equal(started, 1);
  // The file input stays usable: the next workbook tries the engine again.
  assert.equal(await page.isEnabled('#workbook'), true);
  await context.close();
});

test('screenshots at 1280 and 360 pixels wide', async () => {
  const folder = join(site, '..', 'screenshots');
  mkdirSync(folder, { recursive: true });
  for (const width of [1280, 360]) {
    const narrow = await openPage(context, shared.server.origin, { width, height: 800 });
    await importFile(narrow, join(root, 'tests/data/operator_mistakes.xlsx'));
    await narrow.screenshot({ path: join(folder, `good-import-${width}.png`), fullPage: true });
    const bad = join(mkdtempSync(join(tmpdir(), 'zembra-web-shot-')), 'channels.xlsx');
    writeFileSync(bad, 'not a workbook');
    await importFile(narrow, bad);
    await narrow.frameLocator('#report-frame').locator('table').first().waitFor();
    await narrow.screenshot({ path: join(folder, `failed-import-${width}.png`), fullPage: true });
    // Nothing is wider than the window, nor than the findings' region, with
    // a sheet of a long name too.
    const long = join(mkdtempSync(join(tmpdir(), 'zembra-web-wide-')), 'wide.xlsx');
    makeLongWorkbook(long, 30, 'Eutelsat HotBird 13E Ku band 2024 v2');
    await importFile(narrow, long);
    const overflow = await narrow.evaluate(() => Math.max(
      document.documentElement.scrollWidth - window.innerWidth,
      ...[...document.querySelectorAll('.scroll')].map((e) => e.scrollWidth - e.clientWidth)));
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than ${width}`);
    await narrow.close();
  }
});
