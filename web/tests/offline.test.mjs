// What leaves the operator's machine: nothing. No request goes beyond the
// site's origin, the console shows no error, and after one visit the page
// works again with the network gone, a code page's table, the kept lists
// and the TP file view included.
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { download, importFile, native, openPage, siteAndBrowser, waitReady } from './harness.mjs';

const root = resolve(import.meta.dirname, '../..');
const shared = siteAndBrowser();

test('nothing leaves the origin, and the page works offline after one visit', async () => {
  const context = await shared.browser.newContext({ acceptDownloads: true });
  // Anything beyond the origin would be refused here, and recorded.
  const refused = [];
  await context.route((url) => url.origin !== shared.server.origin, (route) => {
    refused.push(route.request().url());
    return route.abort();
  });
  const page = await openPage(context, shared.server.origin);
  await page.waitForFunction(() => document.getElementById('offline').dataset.kept === 'yes');
  const first = await importFile(page, join(root, 'examples/channels.xls'));
  assert.equal(first.failed, false);
  await page.setInputFiles('#list-files', join(root, 'tests/data/lists/satellites.xml'));
  await page.waitForFunction(() => document.querySelectorAll('#kept-lists li').length === 1);
  // The engine's worker is held to the page's policy too.
  const [worker] = page.workers();
  const reach = await worker.evaluate(() => fetch('http://127.0.0.1:9/').then(() => 'sent', () => 'refused'));
  assert.equal(reach, 'refused');

  await context.setOffline(true);
  shared.server.stop();  // the site is gone too
  await page.reload();
  await waitReady(page);
  for (const name of ['channels.xlsx', 'channels.xls', 'channels.ods']) {
    const shown = await importFile(page, join(root, 'examples', name));
    assert.equal(shown.failed, false, `${name} offline: ${shown.status}`);
    assert.match(shown.summary, /^6 satellites, 88 TPs, 460 of 2016 record bytes used/);
  }
  // The list kept before is there and used; a TP file is shown.
  assert.match(await page.locator('#kept-lists').textContent(), /satellites\.xml: 4 satellites, 7 TPs/);
  const checked = await importFile(page, join(root, 'tests/data/operator_mistakes.xlsx'));
  assert.ok(checked.findings.some((f) => f.kind === 'tp-not-in-list'));
  assert.ok(await page.locator('#plans-list svg').count() > 0);
  await page.check('#start-satellites input[value="19.2E"]');
  const book = await download(page, '#start-form button[type=submit]');
  assert.equal(book.name, 'channels.xlsx');
  const tpFile = join(mkdtempSync(join(tmpdir(), 'zembra-web-offline-')), 'channels.bin');
  assert.equal((await native(['build', join(root, 'examples/channels.xlsx'), '-o', tpFile])).status, 0);
  await page.setInputFiles('#tp-files', tpFile);
  await page.waitForFunction(() => /^'channels.bin': 6 satellites/.test(document.getElementById('tp-status').textContent));
  assert.deepEqual(refused, []);
  assert.deepEqual(page.foreign, []);
  assert.deepEqual(page.errors, []);
  await context.close();
});
