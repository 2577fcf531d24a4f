// TP files as zembra-tp shows them: one file's satellites and TPs and
// everything wrong with it (show), or what changed between two (diff).
import { plural, withoutProgramName } from './texts.js';

const $ = (id) => document.getElementById(id);

function element(name, text, className) {
  const node = document.createElement(name);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

function tpText(tp) {
  return `${tp.fre} ${tp.polar} ${tp.symbolRate}`;
}

function satellitesTable(shown) {
  const table = element('table');
  table.className = 'tp-file';
  const caption = element('caption', `The satellites of '${shown.file}'`);
  const head = element('thead');
  const headRow = element('tr');
  for (const title of ['#', 'Satellite', 'Local frequencies', 'TPs (MHz, polarity, kS/s)']) {
    const th = element('th', title);
    th.scope = 'col';
    headRow.append(th);
  }
  head.append(headRow);
  const body = element('tbody');
  shown.satellites.forEach((satellite, index) => {
    const row = element('tr');
    const number = element('th', String(index + 1));
    number.scope = 'row';
    // Each TP whole on a line: "10714 H 22000", never broken inside.
    const tps = element('td', satellite.tps.length ? undefined : 'none', 'tps');
    satellite.tps.forEach((tp, k) => tps.append(...(k ? [', '] : []), element('span', tpText(tp))));
    row.append(number, element('td', satellite.name), element('td', `${satellite.localFre1}/${satellite.localFre2}`), tps);
    body.append(row);
  });
  table.append(caption, head, body);
  return table;
}

function showOne(view, { status, out, err }, name) {
  const shown = out ? JSON.parse(out) : null;
  const heading = element('h3');
  view.append(heading);
  // 2: it cannot be read; 1 with a reason: it is no TP file (1 alone: a TP
  // file with findings).
  if (!shown || status === 2 || (status === 1 && err)) {
    heading.textContent = `'${name}' cannot be shown`;
    view.append(element('p', withoutProgramName(err) || `'${name}' is not a TP file.`, 'bad'));
    return heading;
  }
  heading.textContent = `'${name}': ${plural(shown.satellites.length, 'satellite', 'satellites')}, ${
    plural(shown.satellites.reduce((n, s) => n + s.tps.length, 0) + shown.unassignedTps.length, 'TP', 'TPs')}, ${
    shown.recordBytes} of ${shown.recordArea} record bytes used`;
  view.append(element('p', shown.valid ? 'The file is valid.'
    : `${plural(shown.findings.length, 'thing is', 'things are')} wrong with it:`, shown.valid ? '' : 'bad'));
  if (shown.findings.length) {
    const list = element('ul');
    for (const f of shown.findings) list.append(element('li', `At offset ${f.offset}: ${f.message}`));
    view.append(list);
  }
  if (shown.satellites.length) {
    // A region that scrolls is reached with the keyboard too.
    const scroll = element('div', undefined, 'scroll');
    scroll.tabIndex = 0;
    scroll.setAttribute('role', 'region');
    scroll.setAttribute('aria-label', `The satellites of '${shown.file}'`);
    scroll.append(satellitesTable(shown));
    view.append(scroll);
  }
  if (shown.unassignedTps.length) {
    view.append(element('p', `TPs that belong to no satellite: ${shown.unassignedTps
      .map((u) => `${tpText(u.tp)} (record ${u.index})`).join(', ')}`));
  }
  return heading;
}

function showDiff(view, { status, out, err }, older, newer) {
  const heading = element('h3');
  view.append(heading);
  if (status === 2) {
    heading.textContent = `'${older}' and '${newer}' cannot be compared`;
    view.append(element('p', withoutProgramName(err), 'bad'));
  } else if (status === 0) {
    heading.textContent = `'${older}' and '${newer}' hold the same satellites and TPs`;
  } else {
    heading.textContent = `What changed from '${older}' to '${newer}'`;
    view.append(element('pre', out, 'diff'));
  }
  return heading;
}

export class TpFileView {
  constructor(engine) {
    this.engine = engine;
    this.files = [];
    $('tp-swap').addEventListener('click', () => this.open(this.files.slice().reverse()));
  }

  // One file is shown; of two, what changed from the first to the second.
  async open(files) {
    const view = $('tp-view');
    const status = $('tp-status');
    const tell = (text, className) => {
      status.textContent = text;  // for screen readers; the view shows it
      view.replaceChildren(element('p', text, className));
    };
    if (files.length === 0) return;
    if (files.length > 2) {
      $('tp-swap').hidden = true;
      tell(`Choose one TP file to see it, or two to compare them; not ${files.length}.`, 'bad');
      return;
    }
    this.files = files;
    tell(`Reading ${files.map((f) => `'${f.name}'`).join(' and ')}…`);
    try {
      const answer = files.length === 1
        ? await this.engine.request('show', { file: files[0] })
        : await this.engine.request('diff', { older: files[0], newer: files[1] });
      view.replaceChildren();
      // Two files of one name (from two folders) are the first and the second.
      const [first, second] = files.map((file) => file.name);
      const heading = files.length === 1
        ? showOne(view, answer.result, first)
        : showDiff(view, answer.result, ...(first === second
          ? [`${first} (the first)`, `${second} (the second)`] : [first, second]));
      $('tp-swap').hidden = files.length === 1;
      status.textContent = heading.textContent;
    } catch (error) {
      $('tp-swap').hidden = files.length === 1;
      tell(error.cancelled ? 'Cancelled.' : `The TP file could not be read: ${error.message}`, 'bad');
    }
  }
}
