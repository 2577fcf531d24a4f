// What the page's tests share: the site served as `make web-serve` serves
// it, Debian's chromium driven by playwright-core, the page's own controls,
// and zembra-tp run natively for the results the page must equal.
import { spawn, execFile } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { after, before } from 'node:test';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';

export const site = process.env.ZEMBRA_SITE;
export const nativeTp = process.env.ZEMBRA_TP;
if (!site || !nativeTp) throw new Error('ZEMBRA_SITE and ZEMBRA_TP must name the site and zembra-tp');

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// The site on 127.0.0.1, served by the same command as `make web-serve`.
export async function serveSite() {
  const port = await freePort();
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1',
    '--directory', site], { stdio: 'ignore' });
  const origin = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; tries++) {
    try {
      if ((await fetch(`${origin}/index.html`)).ok) break;
    } catch (error) {
      if (tries > 100) throw error;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { origin, stop: () => server.kill() };
}

// Flags as a closed machine needs them: no background traffic.
export function launch() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// The site served and chromium started before a file's tests (then setUp,
// when given, with both), both ended after them; their handles are filled
// in by then.
export function siteAndBrowser(setUp = async () => {}) {
  const shared = {};
  before(async () => {
    shared.server = await serveSite();
    shared.browser = await launch();
    await setUp(shared);
  });
  after(async () => {
    await shared.browser?.close();
    shared.server?.stop();
  });
  return shared;
}

// A page of the site whose requests beyond the origin and console errors
// (the page's and its worker's) are recorded.
export async function openPage(context, origin, { width = 1280, height = 900 } = {}) {
  const page = await context.newPage();
  await page.setViewportSize({ width, height });
  page.foreign = [];
  page.errors = [];
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(`${origin}/`) && !url.startsWith('blob:') && !url.startsWith('data:'))
      page.foreign.push(url);
  });
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('worker', (worker) => worker.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(`worker: ${message.text()}`);
  }));
  await page.goto(`${origin}/`);
  await waitReady(page);
  return page;
}

export async function waitReady(page) {
  await page.waitForFunction(() => !document.getElementById('workbook').disabled, null,
    { timeout: 30000 });
}

// Opens a workbook as an operator would and waits for the page's answer.
export async function importFile(page, file, { timeout = 120000 } = {}) {
  // As an operator can: playwright would set the files of a disabled input.
  if (!(await page.isEnabled('#workbook'))) throw new Error('the file input is disabled');
  await page.setInputFiles('#workbook', file);
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'done'
    && document.getElementById('plans').dataset.state !== 'drawing', null, { timeout });
  return page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    heading: document.getElementById('result-heading').textContent,
    summary: document.getElementById('summary').textContent,
    failed: document.getElementById('result').classList.contains('failed'),
    findingCount: Number(document.getElementById('findings-heading').dataset.count ?? -1),
    findingsHeading: document.getElementById('findings-heading').textContent,
    findings: [...document.querySelectorAll('#findings-table tbody tr')].map((row) => {
      const [kind, sheet, line, message] = [...row.cells].map((cell) => cell.textContent);
      return { kind, sheet, line: line === '' ? 0 : Number(line), message };
    }),
    saveShown: !document.getElementById('save').hidden,
    reportShown: !document.getElementById('report').hidden,
  }));
}

// Clicks a download button; the file's name and bytes.
export async function download(page, button) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  const path = await file.path();
  return { name: file.suggestedFilename(), bytes: readFileSync(path) };
}

// zembra-tp, copied into a folder of its own so its reports are its own.
const nativeFolder = mkdtempSync(join(tmpdir(), 'zembra-web-native-'));
const nativeCopy = join(nativeFolder, 'zembra-tp');
copyFileSync(nativeTp, nativeCopy);
const run = promisify(execFile);

export async function native(args, cwd = nativeFolder) {
  try {
    const { stdout, stderr } = await run(nativeCopy, args, { cwd, encoding: 'buffer', maxBuffer: 1 << 30 });
    return { status: 0, stdout, stderr: stderr.toString('utf8') };
  } catch (error) {
    if (typeof error.code !== 'number') throw error;
    return { status: error.code, stdout: error.stdout, stderr: error.stderr.toString('utf8') };
  }
}

// check --json, with the report it wrote (read before anything else runs),
// and build's TP file; run in the workbook's folder, so that messages name
// it as the page does, by its name alone.
export async function nativeResults(file) {
  const cwd = dirname(file);
  const check = await native(['check', '--json', basename(file)], cwd);
  const json = JSON.parse(check.stdout.toString('utf8'));
  const report = json.report ? readFileSync(json.report) : null;
  const out = join(nativeFolder, 'out.bin');
  const build = await native(['build', basename(file), '-o', out], cwd);
  return { status: check.status, json, report, tp: build.status === 0 ? readFileSync(out) : null };
}
