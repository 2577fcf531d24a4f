// The page for everyone: axe-core finds no serious or critical fault before
// or after an import, and every control is reached and used with the
// keyboard alone.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { test } from 'node:test';
import { download, importFile, native, openPage, siteAndBrowser } from './harness.mjs';

const root = resolve(import.meta.dirname, '../..');
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const shared = siteAndBrowser();

async function seriousFaults(page) {
  // axe runs in the page's world; the page's policy allows no other script.
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document, {
    runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'],
  }));
  return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

test('axe-core finds no serious fault, before and after imports, in every view', async () => {
  const context = await shared.browser.newContext({ bypassCSP: true });
  const tpFile = join(mkdtempSync(join(tmpdir(), 'zembra-web-access-')), 'channels.bin');
  assert.equal((await native(['build', join(root, 'examples/channels.xlsx'), '-o', tpFile])).status, 0);
  for (const width of [1280, 360]) {
    const page = await openPage(context, shared.server.origin, { width, height: 800 });
    assert.deepEqual(await seriousFaults(page), [], `before an import, ${width} px`);
    await importFile(page, join(root, 'tests/data/operator_mistakes.xlsx'));
    assert.deepEqual(await seriousFaults(page), [], `after a good import, ${width} px`);
    await importFile(page, join(root, 'tests/data/lists/satellites.xml'));
    assert.deepEqual(await seriousFaults(page), [], `after a failed import, ${width} px`);
    // With a list kept (and the form that starts a workbook from it), and a
    // TP file shown, then two compared.
    await page.setInputFiles('#list-files', join(root, 'tests/data/lists/satellites.xml'));
    await page.waitForFunction(() => document.querySelectorAll('#kept-lists li').length === 1);
    await page.selectOption('#start-lnb', 'other');
    for (const files of [[tpFile], [tpFile, tpFile]]) {
      await page.setInputFiles('#tp-files', files);
      await page.waitForFunction(() => /^'channels/.test(document.getElementById('tp-status').textContent));
      assert.deepEqual(await seriousFaults(page), [], `with lists and ${files.length} TP files, ${width} px`);
    }
    await page.close();
  }
  await context.close();
});

// Tabs until the element with the id has the focus; false if it never does.
async function tabTo(page, id) {
  for (let k = 0; k < 100; k++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((want) => document.activeElement?.id === want, id)) return true;
  }
  return false;
}

test('every control is reached and used with the keyboard alone', async () => {
  const context = await shared.browser.newContext({ acceptDownloads: true });
  const page = await openPage(context, shared.server.origin);
  // The file input opens the file chooser from the keyboard. (Listening
  // first: playwright takes the chooser over only once someone listens.)
  const chosen = page.waitForEvent('filechooser');
  assert.ok(await tabTo(page, 'workbook'));
  await page.keyboard.press('Enter');
  const chooser = await chosen;
  await chooser.setFiles(join(root, 'tests/data/operator_mistakes.xlsx'));
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'done');
  // The focus moved to the result's heading; Save and the findings follow it.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'result-heading');
  assert.ok(await tabTo(page, 'save'));
  const [tp] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  assert.equal(tp.suggestedFilename(), 'operator_mistakes.bin');
  assert.ok(await tabTo(page, 'save-report'));
  const [report] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  assert.match(report.suggestedFilename(), /\.html$/);
  // And again: the file input works after an import.
  const again = page.waitForEvent('filechooser');
  assert.ok(await tabTo(page, 'workbook'));
  await page.keyboard.press('Enter');
  await (await again).setFiles(join(root, 'examples/channels.ods'));
  await page.waitForFunction(() => document.getElementById('status').textContent === "Imported 'channels.ods'.");
  // The findings' region scrolls with the keyboard.
  assert.ok(await page.evaluate(() => document.querySelector('.scroll').tabIndex === 0));
  assert.deepEqual(page.errors, []);
  await context.close();
});
