// The page's views beyond the import, each against zembra-tp: the band
// plans mark the findings' TPs where they lie; kept lists survive a reload
// and check the next import as check --against does; a workbook started
// from them builds as new then build; TP files are shown as show shows
// them and compared as diff compares them.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { test } from 'node:test';
import { download, importFile, native, nativeResults, openPage, site, siteAndBrowser } from './harness.mjs';

const root = resolve(import.meta.dirname, '../..');
const mistakes = join(root, 'tests/data/operator_mistakes.xlsx');
const listsFolder = join(root, 'tests/data/lists');
const shots = join(site, '..', 'screenshots');
mkdirSync(shots, { recursive: true });

let context;
const shared = siteAndBrowser(async ({ browser }) => {
  context = await browser.newContext({ acceptDownloads: true });
});

// The plan of 'Hotbird 13.0E' of operator_mistakes.xlsx: a conflict.
function hotbird(page) {
  return page.locator('#plans-list article').filter({ has: page.locator('h4', { hasText: /^'Hotbird 13\.0E' at/ }) });
}

// Each TP of the page's plans: its row, what the plan says it is, and, for
// a marked one, the frequency its marker stands at on the plan's own axis.
function planTps(page) {
  return page.evaluate(() => [...document.querySelectorAll('#plans-list svg')].flatMap((svg) => {
    const ticks = [...svg.querySelectorAll('text[text-anchor="middle"]')]
      .filter((t) => /^\d+$/.test(t.textContent) && !t.closest('.tp'))
      .map((t) => ({ x: Number(t.getAttribute('x')), mhz: Number(t.textContent) }));
    const [a, b] = [ticks[0], ticks.at(-1)];
    const mhzAt = (x) => a.mhz + ((x - a.x) / (b.x - a.x)) * (b.mhz - a.mhz);
    return [...svg.querySelectorAll('.tp')].map((tp) => ({
      sheet: tp.dataset.sheet,
      line: Number(tp.dataset.line),
      frequency: Number(tp.dataset.frequency),
      polarity: tp.dataset.polarity,
      kinds: tp.dataset.finding?.split(' ') ?? [],
      beyond: tp.dataset.beyond ?? '',
      at: tp.dataset.finding ? mhzAt(Number(tp.querySelector('circle').getAttribute('cx'))) : null,
      label: tp.getAttribute('aria-label'),
    }));
  }));
}

async function markedTps(page) {
  return (await planTps(page)).filter((tp) => tp.kinds.length > 0);
}

test('the band plans mark each TP finding on its TP, and a clean workbook none', async () => {
  const page = await openPage(context, shared.server.origin);
  await importFile(page, mistakes);
  const tps = await planTps(page);
  const marked = tps.filter((tp) => tp.kinds.length > 0);
  const { json } = await nativeResults(mistakes);
  // Every finding on a TP's row is marked on that TP, with its message.
  const onTps = json.findings.filter((f) => tps.some((tp) => tp.sheet === f.sheet && tp.line === f.line));
  assert.ok(onTps.length >= 8, `${onTps.length} findings on TP rows`);
  for (const f of onTps) {
    const tp = tps.find((m) => m.sheet === f.sheet && m.line === f.line);
    assert.ok(tp.kinds.includes(f.kind), `${f.kind} at line ${f.line} of '${f.sheet}': ${tp.kinds}`);
    assert.ok(tp.label.includes(f.message), tp.label);
  }
  // A finding of a group of rows (TPs past the 20th, TPs above the first
  // satellite) marks each TP of the group, its first row with its message.
  for (const [kind, count] of [['tp-limit', /^(\d+) TPs past/], ['tp-without-satellite', /^(\d+) TP rows?/]]) {
    const group = json.findings.filter((f) => f.kind === kind);
    assert.ok(group.length > 0, kind);
    const rows = marked.filter((m) => m.kinds.includes(kind));
    assert.equal(rows.length, group.reduce((n, f) => n + Number(count.exec(f.message)?.[1] ?? 1), 0), kind);
    for (const f of group) {
      const first = rows.find((m) => m.sheet === f.sheet && m.line === f.line);
      assert.ok(first?.label.includes(f.message), `${kind} at line ${f.line}`);
    }
  }
  // And nothing else is marked.
  const found = new Set(json.findings.map((f) => `${f.sheet}:${f.line}`));
  for (const m of marked) {
    assert.ok(found.has(`${m.sheet}:${m.line}`) || m.kinds.some((k) => ['tp-limit', 'tp-without-satellite'].includes(k)),
      `${m.frequency} ${m.polarity} at line ${m.line} is marked: ${m.kinds}`);
  }
  // Where they lie: each marker stands at its TP's frequency on the axis,
  // or at the end of the axis that a TP far off its band lies beyond.
  for (const m of marked) {
    if (m.beyond === 'low') assert.ok(m.frequency < m.at, `${m.frequency} beyond ${m.at}`);
    else if (m.beyond === 'high') assert.ok(m.frequency > m.at, `${m.frequency} beyond ${m.at}`);
    else assert.ok(Math.abs(m.at - m.frequency) < 1, `${m.frequency} drawn at ${m.at}`);
  }
  assert.deepEqual(marked.filter((m) => m.beyond).map((m) => `${m.frequency} ${m.beyond}`),
    ['3706 low', '3840 low', '12380 high']);
  const conflict = marked.find((m) => m.kinds.includes('tp-conflict'));
  assert.deepEqual([conflict.frequency, conflict.polarity], [10719, 'V']);
  const at = (kind) => marked.filter((m) => m.kinds.includes(kind)).map((m) => `${m.frequency} ${m.polarity}`);
  assert.deepEqual(at('tuning'), ['3706 V', '3840 H', '12380 V']);
  assert.deepEqual(at('number-read-in-part'), ['3706 V', '10831 H']);

  // A plan is saved as an .svg that stands on its own.
  const svg = await download(page, '#plans-list article:nth-of-type(2) button');
  assert.match(svg.name, /^operator_mistakes .+ band plan\.svg$/);
  const text = svg.bytes.toString('utf8');
  assert.match(text, /^<\?xml[^>]+>\n<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  assert.match(text, /<title>Band plan of 'Hotbird 13\.0E' at 13, line 29 of 'Ku band'<\/title>/);

  await hotbird(page).screenshot({ path: join(shots, 'band-plan-1280.png') });
  const clean = await importFile(page, join(root, 'examples/channels.xlsx'));
  assert.equal(clean.findingCount, 0);
  assert.deepEqual(await markedTps(page), []);
  assert.equal(await page.locator('#plans-list article').count(), 6);
  assert.deepEqual(page.errors, []);
  assert.deepEqual(page.foreign, []);
  await page.close();
});

test('the band plans at 360 px: nothing wider than the window, TPs reached with the keys', async () => {
  const page = await openPage(context, shared.server.origin, { width: 360, height: 800 });
  await importFile(page, mistakes);
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `${overflow} px too wide`);
  const plan = hotbird(page);
  await plan.screenshot({ path: join(shots, 'band-plan-360.png') });
  // One tab stop per plan; the arrows go from TP to TP and name each.
  await plan.locator('.tp[tabindex="0"]').focus();
  await page.keyboard.press('ArrowRight');
  const focused = await page.evaluate(() => document.activeElement.getAttribute('aria-label'));
  assert.match(focused, /^10719 MHz V, 29900 kS\/s: finding 1: the frequency 10719 V is already on/);
  assert.equal(await plan.locator('.pointed').textContent(), focused);
  await page.close();
});

async function keptNames(page) {
  return page.evaluate(() => [...document.querySelectorAll('#kept-lists li span')].map((s) => s.textContent));
}

async function addLists(page, files) {
  const before = await page.locator('#lists-status').textContent();
  await page.setInputFiles('#list-files', files);
  await page.waitForFunction((was) => {
    const now = document.getElementById('lists-status').textContent;
    return now !== was && !now.endsWith('…');
  }, before);
  return page.locator('#lists-status').textContent();
}

test('kept lists: named with their counts, kept over a reload, used by the next import, removed', async () => {
  const lists = await shared.browser.newContext({ acceptDownloads: true });
  const page = await openPage(lists, shared.server.origin);
  assert.equal(await addLists(page, [join(listsFolder, 'satellites.xml')]), "'satellites.xml' is kept: 4 satellites, 7 TPs.");
  assert.equal(await addLists(page, [join(listsFolder, 'satellites.xml'), join(listsFolder, 'Hotbird-13.0E.conf')]),
    '2 lists are kept.');
  assert.deepEqual(await keptNames(page), ['Hotbird-13.0E.conf: 1 satellite, 2 TPs', 'satellites.xml: 4 satellites, 7 TPs']);
  // A damaged list is named with why, as zembra-tp names it, and changes nothing.
  const folder = mkdtempSync(join(tmpdir(), 'zembra-web-lists-'));
  writeFileSync(join(folder, 'broken.xml'), '<?xml version="1.0"?><satellites><sat name="x" position="192"><transponder');
  const why = (await native(['check', mistakes, '--against', 'broken.xml'], folder));
  assert.equal(why.status, 2);
  const broken = await addLists(page, [join(folder, 'broken.xml')]);
  assert.match(broken, /^Not kept: 'broken.xml'/);
  assert.ok(why.stderr.includes(broken.slice('Not kept: '.length)), why.stderr);
  assert.deepEqual((await keptNames(page)).map((n) => n.split(':')[0]), ['Hotbird-13.0E.conf', 'satellites.xml']);

  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#kept-lists li').length === 2);
  await page.screenshot({ path: join(shots, 'lists-after-reload-1280.png'), fullPage: false,
    clip: await page.locator('#lists').boundingBox() });
  // The next import is checked against them, as check --against checks.
  await page.waitForFunction(() => !document.getElementById('workbook').disabled);
  const shown = await importFile(page, mistakes);
  const against = join(folder, 'against');
  mkdirSync(join(against, 'lists'), { recursive: true });
  copyFileSync(mistakes, join(against, 'operator_mistakes.xlsx'));
  for (const name of ['Hotbird-13.0E.conf', 'satellites.xml'])
    copyFileSync(join(listsFolder, name), join(against, 'lists', name));
  const expected = JSON.parse((await native(['check', '--json', 'operator_mistakes.xlsx',
    '--against', 'lists/Hotbird-13.0E.conf', '--against', 'lists/satellites.xml'], against)).stdout);
  assert.ok(expected.counts['tp-not-in-list'] > 0);
  assert.deepEqual(shown.findings, expected.findings.map(({ kind, sheet, line, message }) => ({ kind, sheet, line, message })));
  // Marked in the plans too.
  assert.ok((await markedTps(page)).some((m) => m.kinds.includes('tp-not-in-list')));

  // Removed, they are gone, after a reload too, and the import is as without them.
  for (const name of ['Hotbird-13.0E.conf', 'satellites.xml']) {
    await page.click(`#kept-lists button[aria-label="Remove ${name}"]`);
    await page.waitForFunction((n) => document.getElementById('lists-status').textContent === `'${n}' is removed.`, name);
  }
  await page.reload();
  await page.waitForFunction(() => !document.getElementById('workbook').disabled);
  assert.deepEqual(await keptNames(page), []);
  const without = await importFile(page, mistakes);
  assert.equal(without.findings.filter((f) => f.kind === 'tp-not-in-list').length, 0);
  assert.deepEqual(page.errors, []);
  await lists.close();
});

// Drops files on the page as a file manager does.
async function dropFiles(page, paths) {
  const files = paths.map((path) => ({ name: basename(path), data: readFileSync(path).toString('base64') }));
  await page.evaluate((dropped) => {
    const transfer = new DataTransfer();
    for (const { name, data } of dropped)
      transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files);
}

test('lists dropped with a workbook check it; every list removed at once', async () => {
  const dropped = await shared.browser.newContext();
  const page = await openPage(dropped, shared.server.origin);
  const lists = ['satellites.xml', 'Hotbird-13.0E.conf'];
  await dropFiles(page, [mistakes, ...lists.map((name) => join(listsFolder, name))]);
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'done'
    && document.getElementById('plans').dataset.state === 'drawn');
  const folder = mkdtempSync(join(tmpdir(), 'zembra-web-drop-'));
  mkdirSync(join(folder, 'lists'));
  copyFileSync(mistakes, join(folder, 'operator_mistakes.xlsx'));
  for (const name of lists) copyFileSync(join(listsFolder, name), join(folder, 'lists', name));
  const expected = JSON.parse((await native(['check', '--json', 'operator_mistakes.xlsx',
    ...[...lists].sort().flatMap((name) => ['--against', `lists/${name}`])], folder)).stdout);
  const shown = await page.evaluate(() => [...document.querySelectorAll('#findings-table tbody tr')]
    .map((row) => row.cells[3].textContent));
  assert.deepEqual(shown, expected.findings.map((f) => f.message));
  await page.click('#remove-lists');
  await page.waitForFunction(() => document.getElementById('lists-status').textContent === 'Every list is removed.');
  assert.deepEqual(await keptNames(page), []);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'list-files');
  assert.deepEqual(page.errors, []);
  await dropped.close();
});

test('a workbook started from the lists builds the TP file of new then build', async () => {
  const started = await shared.browser.newContext({ acceptDownloads: true });
  const page = await openPage(started, shared.server.origin);
  await addLists(page, [join(listsFolder, 'satellites.xml')]);
  const folder = mkdtempSync(join(tmpdir(), 'zembra-web-new-'));
  mkdirSync(join(folder, 'lists'));
  copyFileSync(join(listsFolder, 'satellites.xml'), join(folder, 'lists', 'satellites.xml'));
  for (const [sats, lnb, choice] of [[['19.2E', '30.0W'], 'universal', 'universal'], [['105.5E'], null, '']]) {
    for (const box of await page.locator('#start-satellites input').all()) {
      await box.setChecked(sats.includes(await box.getAttribute('value')));
    }
    await page.selectOption('#start-lnb', choice);
    await page.fill('#start-name', 'dish.xlsx');
    const book = await download(page, '#start-form button[type=submit]');
    assert.equal(book.name, 'dish.xlsx');
    writeFileSync(join(folder, 'page.xlsx'), book.bytes);
    const args = ['new', 'lists/satellites.xml', ...sats.flatMap((s) => ['--sat', s]),
      ...(lnb ? ['--lnb', lnb] : []), '-o', 'native.xlsx'];
    assert.equal((await native(args, folder)).status, 0);
    assert.match(await page.locator('#start-status').textContent(), /Wrote dish\.xlsx: \d+ satellite rows?, \d+ TP rows/);
    const built = [];
    for (const name of ['page.xlsx', 'native.xlsx']) {
      assert.equal((await native(['build', name, '-o', `${name}.bin`], folder)).status, 0);
      built.push(readFileSync(join(folder, `${name}.bin`)));
    }
    assert.ok(built[0].equals(built[1]), `${sats} ${lnb}: the TP files differ`);
  }
  assert.deepEqual(page.errors, []);
  await started.close();
});

test('TP files: one shown as show shows it, two compared as diff, a damaged one told why', async () => {
  const page = await openPage(context, shared.server.origin);
  const folder = mkdtempSync(join(tmpdir(), 'zembra-web-tp-'));
  const build = async (workbook, name) => {
    assert.equal((await native(['build', workbook, '-o', join(folder, name)])).status, 0);
    return join(folder, name);
  };
  const older = await build(join(root, 'examples/channels.xlsx'), 'old.bin');
  const newer = await build(mistakes, 'new.bin');
  const show = async (files) => {
    await page.setInputFiles('#tp-files', files);
    await page.waitForFunction(() => /[^…]$/.test(document.getElementById('tp-status').textContent));
    return page.locator('#tp-status').textContent();
  };
  // One: the satellites and TPs of show --json, in its order.
  const heading = await show([newer]);
  const json = JSON.parse((await native(['show', '--json', newer])).stdout);
  const tps = json.satellites.reduce((n, s) => n + s.tps.length, 0) + json.unassignedTps.length;
  assert.equal(heading, `'new.bin': ${json.satellites.length} satellites, ${tps} TPs, ${json.recordBytes} of 2016 record bytes used`);
  const rows = await page.evaluate(() => [...document.querySelectorAll('#tp-view tbody tr')]
    .map((row) => [...row.cells].map((c) => c.textContent)));
  assert.deepEqual(rows, json.satellites.map((s, k) => [String(k + 1), s.name, `${s.localFre1}/${s.localFre2}`,
    s.tps.map((t) => `${t.fre} ${t.polar} ${t.symbolRate}`).join(', ') || 'none']));
  assert.match(await page.locator('#tp-view').textContent(), /The file is valid\./);
  await page.locator('#tp-file').screenshot({ path: join(shots, 'tp-file-shown-1280.png') });

  // Two: what diff says.
  assert.match(await show([older, newer]), /^What changed from 'old.bin' to 'new.bin'$/);
  const diff = (await native(['diff', older, newer])).stdout.toString('utf8');
  assert.equal(await page.locator('#tp-view pre').textContent(), diff);
  await page.locator('#tp-file').screenshot({ path: join(shots, 'tp-files-compared-1280.png') });
  await page.click('#tp-swap');
  await page.waitForFunction(() => /^What changed from 'new.bin'/.test(document.getElementById('tp-status').textContent));
  assert.match(await show([older, older]), /hold the same satellites and TPs/);

  // Damaged: show's reason.
  const bytes = readFileSync(newer);
  const damaged = {
    'cut.bin': bytes.subarray(0, 1000),
    'noise.dat': Buffer.alloc(2048, 0x5a),
    'big.bin': Buffer.alloc(1 << 20),
  };
  for (const [name, content] of Object.entries(damaged)) {
    writeFileSync(join(folder, name), content);
    const said = await native(['show', name], folder);
    assert.notEqual(said.status, 0, name);
    assert.equal(await show([join(folder, name)]), `'${name}' cannot be shown`);
    assert.equal(await page.locator('#tp-view p.bad').textContent(), said.stderr.replaceAll('zembra-tp: ', '').trim(), name);
  }
  // A TP file whose records are damaged: every finding of show, with its place.
  const hurt = Buffer.from(bytes);
  hurt.fill(0xff, 32, 40);
  writeFileSync(join(folder, 'hurt.bin'), hurt);
  const hurtJson = JSON.parse((await native(['show', '--json', 'hurt.bin'], folder)).stdout);
  assert.equal(hurtJson.valid, false);
  await show([join(folder, 'hurt.bin')]);
  assert.deepEqual(await page.locator('#tp-view li').allTextContents(),
    hurtJson.findings.map((f) => `At offset ${f.offset}: ${f.message}`));
  assert.deepEqual(page.errors, []);
  await page.close();
});
