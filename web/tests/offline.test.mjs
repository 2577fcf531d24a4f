// What leaves the operator's machine: nothing. No request goes beyond the
// site's origin, the console shows no error, and after one visit the page
// works again with the network gone, a code page's table included.
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { importFile, openPage, siteAndBrowser, waitReady } from './harness.mjs';

const root = resolve(import.meta.dirname, '../..');
const shared = siteAndBrowser();

test('nothing leaves the origin, and the page works offline after one visit', async () => {
  const context = await shared.browser.newContext();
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
  assert.deepEqual(refused, []);
  assert.deepEqual(page.foreign, []);
  assert.deepEqual(page.errors, []);
  await context.close();
});
