// The page: open a workbook, see what the import made of it, every finding
// and the band plans, save the TP file, or read the report of a failed
// import; keep TP lists, start a workbook from them, read TP files.
import { EngineClient } from './engine-client.js';
import { baseName, download, kindOfFile } from './files.js';
import { plural, withoutProgramName } from './texts.js';

const $ = (id) => document.getElementById(id);
const input = $('workbook');
const status = $('status');

// What the buttons download: the last import's TP file and report.
const nothingSaved = { tp: null, tpName: '', report: null, reportName: '' };
let saved = nothingSaved;
let importing = false;

// Kept in the browser for use offline, registered once the engine runs (so
// that keeping the site does not slow its start), and again when the
// network comes back if it could not be kept. The footer says which.
async function keepForOffline() {
  if (!('serviceWorker' in navigator) || keepForOffline.busy) return;
  keepForOffline.busy = true;
  const note = $('offline');
  try {
    const registration = await navigator.serviceWorker.register('sw.js');
    const worker = registration.active ?? registration.installing ?? registration.waiting;
    await new Promise((resolve, reject) => {
      const settle = () => {
        if (worker.state === 'activated') resolve();
        if (worker.state === 'redundant') reject(new Error('not kept'));
      };
      worker.addEventListener('statechange', settle);
      settle();
    });
    note.textContent = 'Kept in this browser: it works offline too.';
    note.dataset.kept = 'yes';
  } catch {
    note.textContent = 'Not kept for use offline yet: it will be once the site can be reached.';
    keepForOffline.busy = false;
  }
}
window.addEventListener('online', keepForOffline);

const engine = new EngineClient({
  onReady() {
    performance.mark('engine-ready');  // for make bench
    keepForOffline();
    input.disabled = importing;
    if (!importing && status.dataset.state !== 'done') say('Ready: choose or drop a workbook.');
  },
  onProgress(sheet, line) {
    $('progress-text').textContent = line > 0 ? `'${sheet}', line ${line}` : `'${sheet}'`;
  },
  onBroken(message) {
    say(`The engine ${message}. Choose a workbook to try again.`, 'done');
    input.disabled = false;
  },
});

function say(text, state = '') {
  status.textContent = text;
  status.dataset.state = state;
}

function cell(text, className) {
  const td = document.createElement('td');
  td.setAttribute('role', 'cell');
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function showFindings(check) {
  const body = $('findings-table').tBodies[0];
  body.replaceChildren();
  for (const f of check.findings) {
    const row = document.createElement('tr');
    row.setAttribute('role', 'row');
    row.dataset.kind = f.kind;
    row.append(cell(f.kind, 'kind'), cell(f.sheet, 'where'),
      cell(f.line > 0 ? String(f.line) : '', 'where line'), cell(f.message, 'message'));
    body.append(row);
  }
  const counts = Object.entries(check.counts).filter(([, n]) => n > 0)
    .map(([kind, n]) => `${n} ${kind}`).join(', ');
  const kept = check.findings.length < check.findingCount
    ? `; the first ${check.findings.length} are listed` : '';
  $('findings-heading').textContent = check.findingCount === 0
    ? 'No findings: the TP file holds the workbook as it is written.'
    : `${plural(check.findingCount, 'finding', 'findings')} (${counts})${kept}`;
  $('findings-heading').dataset.count = String(check.findingCount);
  $('findings').hidden = false;
  $('findings').querySelector('.scroll').hidden = check.findings.length === 0;
}

// The frame shows this much of a report at most: a sheet of a million bad
// rows makes hundreds of megabytes, which the download keeps whole.
const kReportShown = 2 * 1024 * 1024;

function showReport(report) {
  let shown = new TextDecoder().decode(report.subarray(0, kReportShown));
  const cut = report.length > kReportShown;
  if (cut) shown = shown.slice(0, Math.max(shown.lastIndexOf('<div'), 0));  // whole entries only
  $('report-cut').hidden = !cut;
  $('report-cut').textContent = cut
    ? `The report has ${(report.length / 1e6).toFixed(0)} MB; its first entries are shown. Download it for all of them.`
    : '';
  $('report-frame').srcdoc = shown;
  $('report').hidden = false;
}

// The plans are drawn once the findings are on the screen: they come
// second, and a workbook of a hundred satellites takes a moment to draw.
// #plans' data-state says when they are there. Each import's plans are one
// turn; a turn that an import after it ended is not drawn.
let plansTurn = 0;

function drawPlansAfterFindings(plan, check, name) {
  const section = $('plans');
  section.dataset.state = 'drawing';
  const turn = ++plansTurn;
  setTimeout(async () => {
    performance.mark('plans-start');
    try {
      // Loaded the first time plans are drawn, as the TP file view is.
      const { showPlans } = await import('./plans-view.js');
      if (turn !== plansTurn) return;
      section.hidden = plan.satellites.length === 0;  // shown first: drawn to its width
      showPlans($('plans-list'), plan, check.findings, check.findingCount, name);
    } catch (error) {
      if (turn !== plansTurn) return;
      section.hidden = false;
      $('plans-list').textContent = `The band plans could not be drawn: ${error.message}`;
    }
    section.dataset.state = 'drawn';
  }, 0);
}

// No plans shown, and none still to be drawn.
function forgetPlans() {
  plansTurn++;
  $('plans').hidden = true;
  $('plans').dataset.state = '';
  $('plans-list').replaceChildren();
}

function showResult(name, { result, tp, report }) {
  const { check } = result;
  const section = $('result');
  section.hidden = false;
  section.classList.toggle('failed', !check?.imported);
  $('findings').hidden = true;
  forgetPlans();
  $('report').hidden = true;
  $('save').hidden = true;
  $('save-report').hidden = true;
  saved = { tp, tpName: `${baseName(name, 'channels')}.bin`, report, reportName: `${name} report.html` };

  if (!check) {  // the lists could not be read
    $('result-heading').textContent = `'${name}' was not checked`;
    $('summary').textContent = withoutProgramName(result.errors);
  } else if (check.imported) {
    $('result-heading').textContent = `'${name}' is imported`;
    $('summary').textContent = result.summary + (result.written ? '' : `; the TP file could not be made: ${result.writeError}`);
    $('save').hidden = !tp;
    showFindings(check);
    drawPlansAfterFindings(result.plan, check, name);
  } else {
    $('result-heading').textContent = `The import of '${name}' failed`;
    $('summary').textContent = report
      ? `No TP file was made. The report below says why (${plural(check.reportEntries, 'entry', 'entries')}).`
      : `No TP file was made. ${check.reportFailure || 'The import wrote no report entry.'}`;
    showFindings(check);
  }
  if (report) {
    $('save-report').hidden = false;
    if (!check?.imported) showReport(report);
  }
  say(check?.imported ? `Imported '${name}'.` : `The import of '${name}' failed.`, 'done');
  performance.mark('findings-shown');
  $('result-heading').focus();
}

async function openWorkbook(file) {
  if (!file || importing) return;  // one import at a time
  importing = true;
  input.disabled = true;
  $('result').hidden = true;  // nothing of the last workbook while this one is read
  forgetPlans();
  saved = nothingSaved;
  say(`Reading '${file.name}'…`);
  try {
    // Read before the import can be cancelled: a cancel cancels a request.
    const kept = await (await listsView()).forEngine();
    $('busy').hidden = false;
    $('progress-text').textContent = '';
    performance.mark('import-start');
    showResult(file.name, await engine.request('open', { file, lists: kept }));
  } catch (error) {
    if (error.cancelled) say(`The import of '${file.name}' was cancelled.`, 'done');
    else say(`'${file.name}' could not be read: ${error.message}`, 'done');
  } finally {
    importing = false;
    $('busy').hidden = true;
    input.value = '';
    input.disabled = !engine.ready && !engine.broken;
  }
}

input.addEventListener('change', () => openWorkbook(input.files[0]));
$('cancel').addEventListener('click', () => {
  engine.cancel('open');
  $('status').focus();  // the button goes away with the import
});
$('save').addEventListener('click', () => download(saved.tp, saved.tpName, 'application/octet-stream'));
$('save-report').addEventListener('click', () => download(saved.report, saved.reportName, 'text/html'));

// A view's module, loaded the first time it is needed; a load that failed
// is tried again by the next use.
function loadedOnce(load) {
  let loading = null;
  return () => {
    loading ??= load().catch((error) => {
      loading = null;
      throw error;
    });
    return loading;
  };
}

// The lists view is loaded beside the engine, not before the page shows;
// whatever needs it first waits for it. The TP file view, when first used.
const listsView = loadedOnce(() => import('./lists-view.js').then(async ({ ListsView }) => {
  const view = new ListsView(engine);
  await view.load();
  return view;
}));
const tpFileView = loadedOnce(() => import('./tp-file-view.js').then(({ TpFileView }) => new TpFileView(engine)));

listsView().catch((error) => { $('lists-status').textContent = `The TP lists could not be loaded: ${error.message}`; });
$('list-files').addEventListener('change', async () => {
  const files = [...$('list-files').files];
  $('list-files').value = '';
  (await listsView()).add(files);
});

async function openTpFiles(files) {
  $('tp-status').textContent = '';  // until the view says what it does
  try {
    (await tpFileView()).open(files);
  } catch (error) {
    $('tp-status').textContent = `The TP file view could not be loaded: ${error.message}`;
  }
}
$('tp-files').addEventListener('change', () => {
  openTpFiles([...$('tp-files').files]);
  $('tp-files').value = '';
});

// A file dropped anywhere on the page goes where its name says: a workbook
// is opened, TP files are shown, anything else is taken for a TP list.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  const files = [...event.dataTransfer.files];
  const of = (kind) => files.filter((file) => kindOfFile(file.name) === kind);
  if (of('tp-file').length) openTpFiles(of('tp-file'));
  // Lists dropped with a workbook check it: they are kept first.
  const listsKept = of('list').length ? listsView().then((view) => view.add(of('list'))) : Promise.resolve();
  const workbook = of('workbook')[0];
  if (workbook && (engine.ready || engine.broken)) listsKept.then(() => openWorkbook(workbook));
});
