// A satellite's band plan as SVG: its TPs on the frequency axis, as wide as
// their symbol rate, H above V, in front of the receiver's ranges and the
// LNB's band, each finding marked on its TP with a number that the key
// under the axis explains. Colours, dashes and the numbers are presentation
// attributes, not style: a saved plan looks the same, and prints in black
// and white.
const SVG = 'http://www.w3.org/2000/svg';

// A TP takes about its symbol rate times 1 + roll-off (0.35, DVB-S's).
const kRollOff = 0.35;
const kFont = 'system-ui, DejaVu Sans, sans-serif';
const lane = { H: 26, V: 70 };  // each lane's top
const kLaneHeight = 36;
const kAxis = lane.V + kLaneHeight + 8;
const kLeft = 22;
const kRight = 10;
const kLine = 15;  // a line of text in the key
const kLetter = 6.8;  // a letter of the legend, generously

const notWritten = {
  'past-limit': 'past the 20th TP of its satellite: not written',
  'no-room': 'the TP file was full: not written',
};

// What a TP's row is in a group that one finding tells (on its first row
// only): each TP of the group is marked.
function groupProblems(satellite, tp) {
  return [
    [tp.kept === 'past-limit', 'tp-limit', notWritten['past-limit']],
    [tp.kept === 'no-room', 'capacity', notWritten['no-room']],
    [tp.beforeSatellite, 'tp-without-satellite', satellite.line === 0
      ? 'before the first satellite: on the receiver it belongs to no satellite'
      : 'above the first satellite of its sheet: the receiver counts it to this satellite'],
  ].filter(([holds]) => holds).map(([, kind, message]) => ({ kind, message }));
}

function element(name, attributes = {}, text) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) {
    // A tenth of a unit is finer than any screen or printer shows it.
    node.setAttribute(key, typeof value === 'number' ? String(Math.round(value * 10) / 10) : value);
  }
  if (text !== undefined) node.textContent = text;
  return node;
}

// "sheet\nline" -> the findings on that row.
export function findingsByRow(findings) {
  const rows = new Map();
  for (const finding of findings) {
    if (finding.line <= 0) continue;
    const key = `${finding.sheet}\n${finding.line}`;
    if (!rows.has(key)) rows.set(key, []);
    rows.get(key).push(finding);
  }
  return rows;
}

// Ticks 5, 2 or 1 times a power of ten MHz apart: as many as fit one
// every 90 units, and at least two.
function ticks(low, high, width) {
  const most = Math.max(2, Math.floor(width / 90));
  let chosen = [];
  for (let power = 10 ** Math.ceil(Math.log10(high - low)); power >= 1; power /= 10) {
    for (const step of [5 * power, 2 * power, power]) {
      const values = [];
      for (let v = Math.ceil(low / step) * step; v <= high; v += step) values.push(v);
      if (values.length > most && chosen.length >= 2) return chosen;
      chosen = values;
    }
  }
  return chosen;
}

function tpLabel(tp) {
  return `${tp.frequency} MHz ${tp.polarity}, ${tp.symbolRate} kS/s`;
}

// What the plan knows of each TP: where it is drawn and what is wrong.
function planTps(satellite, rows) {
  return satellite.tps.map((tp) => {
    const findings = rows.get(`${tp.sheet}\n${tp.line}`) ?? [];
    const problems = findings.map((f) => ({ kind: f.kind, message: f.message }));
    for (const problem of groupProblems(satellite, tp)) {
      if (!findings.some((f) => f.kind === problem.kind)) problems.push(problem);
    }
    const half = (tp.symbolRate / 1000) * (1 + kRollOff) / 2;
    return { ...tp, low: tp.frequency - half, high: tp.frequency + half, problems };
  }).sort((a, b) => a.frequency - b.frequency || (a.polarity < b.polarity ? -1 : a.polarity > b.polarity ? 1 : 0));
}

// TPs given more than once at a frequency and polarity are drawn one above
// the other in their lane: which of them each is, and how many there are.
// (Called once each TP knows whether it lies beyond the plan.)
function stacking(tps) {
  const seen = new Map();
  const place = tps.map((tp) => {
    // Those beyond an end of the plan are drawn there, one above the other too.
    const key = `${tp.beyond || tp.frequency} ${tp.polarity}`;
    const index = seen.get(key) ?? 0;
    seen.set(key, index + 1);
    return { key, index };
  });
  return place.map(({ key, index }) => ({ index, of: seen.get(key) }));
}

// The band a plan shows: the LNB's, or else the receiver's range that takes
// most of the TPs, widened to the TPs near it. A TP far from it (a typing
// mistake, most often) is drawn at the plan's edge with its frequency,
// rather than squeezing every other TP into a sliver.
function domain(satellite, tps) {
  const inside = (tp, [a, b]) => tp.frequency >= a && tp.frequency <= b;
  const count = (range) => tps.filter((tp) => inside(tp, range)).length;
  const lnb = satellite.lnb ? [satellite.lnb.low, satellite.lnb.high] : null;
  const best = [...satellite.receiver].sort((a, b) => count(b) - count(a))[0];
  // The LNB's band or the receiver's range that holds TPs, else the TPs'
  // own; with no TP, the LNB's band or the receiver's range.
  let core = [lnb, best].find((range) => range && count(range) > 0);
  if (!core && tps.length) core = [Math.min(...tps.map((tp) => tp.low)), Math.max(...tps.map((tp) => tp.high))];
  core ??= lnb ?? best ?? [10700, 12750];
  const margin = Math.max(40, (core[1] - core[0]) / 4);
  const near = [core[0] - margin, core[1] + margin];
  let [low, high] = core;
  for (const tp of tps) {
    if (!inside(tp, near)) continue;
    low = Math.min(low, tp.low);
    high = Math.max(high, tp.high);
  }
  const pad = Math.max(20, (high - low) * 0.02);
  return [low - pad, high + pad];
}

// Places each marker in the first row where it does not cover another.
function markerRows(marked, tpX) {
  const rows = [];
  return marked.map((tp) => {
    const at = tpX(tp);
    let row = rows.findIndex((taken) => taken.every((other) => Math.abs(other - at) >= 16));
    if (row < 0) row = rows.push([]) - 1;
    rows[row].push(at);
    return row;
  });
}

// A line of the key as lines of at most `width` units, broken at spaces.
function wrapWords(text, width) {
  const most = Math.max(10, Math.floor(width / kLetter));
  const lines = [];
  let line = '';
  for (const word of text.split(' ')) {
    if (line && line.length + 1 + word.length > most) {
      lines.push(line);
      line = `    ${word}`;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  return [...lines, line];
}

// What the legend explains, each with its swatch.
function legendItems(satellite, anyMarked) {
  const items = [
    { text: 'TP (H, V), as wide as its symbol rate',
      swatches: [{ fill: '#6d9eeb', stroke: '#1b1b1b' }, { fill: '#93c47d', stroke: '#1b1b1b' }] },
    { text: 'not written', swatches: [{ fill: '#ffffff', stroke: '#1b1b1b', 'stroke-dasharray': '3 2' }] },
    { text: "receiver's range", swatches: [{ fill: '#e6e6e6', stroke: 'none' }] },
  ];
  if (satellite.lnb) {
    items.push({ text: `LNB's band, ${satellite.lnb.low}–${satellite.lnb.high} MHz`,
      swatches: [{ fill: 'none', stroke: '#0b5394', 'stroke-dasharray': '6 3' }] });
  }
  if (anyMarked) {
    items.push({ text: 'a finding, numbered below',
      swatches: [{ fill: '#ffffff', stroke: '#a50e0e', 'stroke-width': 2 }] });
  }
  return items;
}

// The units a legend item takes: its swatches, then its text.
function itemWidth({ text, swatches }) {
  return swatches.length * 13 + 4 + text.length * kLetter + 6;
}

// The legend as lines of at most `width` units.
function wrap(items, width) {
  const lines = [[]];
  let used = 0;
  for (const item of items) {
    const size = itemWidth(item);
    if (used + size > width && lines.at(-1).length > 0) {
      lines.push([]);
      used = 0;
    }
    lines.at(-1).push(item);
    used += size;
  }
  return lines;
}

// satellite: one of the import's plan.satellites; rows: findingsByRow of
// the import's findings; width: the units the plan is drawn in (its width
// on the screen). Returns { svg, tps } where each of tps has its element.
export function drawBandPlan(satellite, rows, width, title) {
  const tps = planTps(satellite, rows);
  const [low, high] = domain(satellite, tps);
  const span = width - kLeft - kRight;
  const x = (mhz) => kLeft + ((mhz - low) / (high - low)) * span;
  const clipX = (mhz) => Math.min(Math.max(x(mhz), kLeft), width - kRight);
  // Where a TP is drawn: at its frequency, or at the edge it lies beyond.
  for (const tp of tps) tp.beyond = tp.frequency < low ? 'low' : tp.frequency > high ? 'high' : '';
  const tpX = (tp) => (tp.beyond ? clipX(tp.frequency) + (tp.beyond === 'low' ? 3 : -3) : x(tp.frequency));

  const marked = tps.filter((tp) => tp.problems.length > 0);
  const rowsOf = markerRows(marked.filter((tp) => tp.polarity === 'H'), tpX);
  const vRows = markerRows(marked.filter((tp) => tp.polarity === 'V'), tpX);
  const topRows = Math.max(0, ...rowsOf) + 1;
  const shift = marked.some((tp) => tp.polarity === 'H') ? (topRows - 1) * 14 : 0;
  const bottomRows = vRows.length ? Math.max(...vRows) + 1 : 0;
  const axisY = kAxis + shift + bottomRows * 14;

  const legend = wrap(legendItems(satellite, marked.length > 0), width - kLeft);
  const keyLines = marked.flatMap((tp, k) => wrapWords(`${k + 1}  ${tp.frequency} ${tp.polarity} ${
    tp.symbolRate}: ${[...new Set(tp.problems.map((p) => p.kind))].join(', ')}`, width - kLeft - kRight));
  const height = axisY + 30 + legend.length * kLine + keyLines.length * kLine + 6;

  const svg = element('svg', {
    xmlns: SVG, viewBox: `0 0 ${width} ${height}`, width, height, role: 'group',
    'font-family': kFont, 'font-size': 11, fill: '#1b1b1b', class: 'band-plan',
  });
  svg.append(element('title', {}, title));
  const top = lane.H + shift;
  const laneTop = { H: top, V: top + (lane.V - lane.H) };
  const bandTop = laneTop.H - 4;
  const bandHeight = laneTop.V + kLaneHeight + 4 - bandTop;

  // Behind the TPs: the receiver's ranges, then the LNB's band.
  for (const [a, b] of satellite.receiver) {
    if (b < low || a > high) continue;
    svg.append(element('rect', {
      x: clipX(a), y: bandTop, width: Math.max(1, clipX(b) - clipX(a)), height: bandHeight,
      fill: '#e6e6e6', class: 'receiver',
    }));
  }
  if (satellite.lnb) {
    const { low: a, high: b } = satellite.lnb;
    svg.append(element('rect', {
      x: clipX(a), y: bandTop - 6, width: Math.max(1, clipX(b) - clipX(a)), height: bandHeight + 12,
      fill: 'none', stroke: '#0b5394', 'stroke-width': 1.5, 'stroke-dasharray': '6 3', class: 'lnb',
    }));
  }
  for (const polarity of ['H', 'V']) {
    svg.append(element('text', { x: 4, y: laneTop[polarity] + kLaneHeight / 2 + 4, 'font-weight': 'bold' }, polarity));
    svg.append(element('line', {
      x1: kLeft, x2: width - kRight, y1: laneTop[polarity] + kLaneHeight, y2: laneTop[polarity] + kLaneHeight,
      stroke: '#8a8a8a', 'stroke-width': 0.5,
    }));
  }

  // The TPs, each an element a screen reader names; the marked ones get
  // their number above (H) or below (V).
  let number = 0;
  let hIndex = 0;
  let vIndex = 0;
  const stacked = stacking(tps);
  const drawn = tps.map((tp, k) => {
    const { index, of } = stacked[k];
    const height = kLaneHeight / of;
    const y = laneTop[tp.polarity] + index * height;
    const left = tp.beyond ? tpX(tp) - 2 : x(tp.low);
    const w = tp.beyond ? 4 : Math.max(2, x(tp.high) - left);
    const written = tp.kept === 'written';
    const group = element('g', { role: 'img', tabindex: -1, class: 'tp', 'data-frequency': tp.frequency,
      'data-polarity': tp.polarity, 'data-line': tp.line, 'data-sheet': tp.sheet });
    if (tp.beyond) {
      group.dataset.beyond = tp.beyond;
      const low = tp.beyond === 'low';
      group.append(element('text', {
        x: tpX(tp) + (low ? 5 : -5), y: y + height / 2 + 3, 'font-size': 9, 'text-anchor': low ? 'start' : 'end',
      }, low ? `◀ ${tp.frequency}` : `${tp.frequency} ▶`));
    }
    group.append(element('rect', {
      x: left, y, width: w, height,
      fill: written ? (tp.polarity === 'H' ? '#6d9eeb' : '#93c47d') : '#ffffff',
      'fill-opacity': written ? 0.75 : 1,
      stroke: tp.problems.length ? '#a50e0e' : '#1b1b1b',
      'stroke-width': tp.problems.length ? 2 : 0.75,
      'stroke-dasharray': written ? 'none' : '3 2',
    }));
    let label = tpLabel(tp) + (tp.beyond ? ', beyond the end of this plan' : '');
    if (tp.problems.length) {
      number += 1;
      const row = tp.polarity === 'H' ? rowsOf[hIndex++] : vRows[vIndex++];
      const lane = laneTop[tp.polarity];
      const cy = tp.polarity === 'H' ? lane - 10 - row * 14 : lane + kLaneHeight + 10 + row * 14;
      const cx = tpX(tp);
      group.dataset.finding = [...new Set(tp.problems.map((p) => p.kind))].join(' ');
      group.append(element('circle', { cx, cy, r: 7, fill: '#ffffff', stroke: '#a50e0e', 'stroke-width': 1.5 }));
      group.append(element('text', { x: cx, y: cy + 3.5, 'text-anchor': 'middle', 'font-size': 9, 'font-weight': 'bold' },
        String(number)));
      label += `: finding ${number}: ${tp.problems.map((p) => p.message).join('; ')}`;
    } else if (!written) {
      label += `: ${notWritten[tp.kept]}`;
    }
    group.setAttribute('aria-label', label);
    svg.append(group);
    return { tp, element: group };
  });

  // The axis in MHz.
  svg.append(element('line', { x1: kLeft, x2: width - kRight, y1: axisY, y2: axisY, stroke: '#1b1b1b' }));
  for (const value of ticks(low, high, span)) {
    svg.append(element('line', { x1: x(value), x2: x(value), y1: axisY, y2: axisY + 4, stroke: '#1b1b1b' }));
    svg.append(element('text', { x: x(value), y: axisY + 15, 'text-anchor': 'middle' }, String(value)));
  }
  // Under the first tick label, in the margin: clear of the TPs' markers.
  svg.append(element('text', { x: 2, y: axisY + 26, fill: '#4a4a4a', 'font-size': 9 }, 'MHz'));

  // The legend, then the key of the numbers.
  let y = axisY + 32;
  for (const line of legend) {
    let at = kLeft;
    for (const item of line) {
      item.swatches.forEach((swatch, k) => svg.append(element('rect', { x: at + k * 13, y: y - 9, width: 12, height: 10, ...swatch })));
      svg.append(element('text', { x: at + item.swatches.length * 13 + 4, y }, item.text));
      at += itemWidth(item);
    }
    y += kLine;
  }
  for (const line of keyLines) {
    svg.append(element('text', { x: kLeft, y }, line));
    y += kLine;
  }
  return { svg, tps: drawn, marked: number };
}

// Arrow keys move between the TPs of a plan, one tab stop for the plan;
// onFocus is told the name of the TP moved or pointed to.
export function roveTps(svg, drawn, onFocus) {
  if (drawn.length === 0) return;
  drawn[0].element.setAttribute('tabindex', '0');
  const indexOf = new Map(drawn.map(({ element: node }, index) => [node, index]));
  const tell = ({ target }) => {
    const node = target.closest('.tp');
    if (node) onFocus(node.getAttribute('aria-label'));
  };
  svg.addEventListener('focusin', tell);
  svg.addEventListener('pointerover', tell);
  svg.addEventListener('keydown', (event) => {
    const node = event.target.closest('.tp');
    if (!node) return;
    const index = indexOf.get(node);
    const next = { ArrowRight: index + 1, ArrowDown: index + 1, ArrowLeft: index - 1,
      ArrowUp: index - 1, Home: 0, End: drawn.length - 1 }[event.key];
    if (next === undefined || next < 0 || next >= drawn.length) return;
    event.preventDefault();
    node.setAttribute('tabindex', '-1');
    drawn[next].element.setAttribute('tabindex', '0');
    drawn[next].element.focus();
  });
}

// The plan as an .svg file of its own: its title written above it, and
// nothing that points into the page.
export function svgFile(svg) {
  const file = svg.cloneNode(true);
  file.removeAttribute('aria-labelledby');
  file.removeAttribute('class');
  const [, , width, height] = file.getAttribute('viewBox').split(' ').map(Number);
  const body = element('g', { transform: 'translate(0 20)' });
  body.append(...[...file.childNodes].filter((node) => node.nodeName !== 'title'));
  file.append(element('text', { x: 4, y: 14, 'font-weight': 'bold', 'font-size': 12 },
    file.querySelector('title').textContent), body);
  for (const [name, value] of [['viewBox', `0 0 ${width} ${height + 20}`], ['height', height + 20]])
    file.setAttribute(name, String(value));
  for (const node of file.querySelectorAll('[tabindex]')) node.removeAttribute('tabindex');
  return `<?xml version="1.0" encoding="UTF-8"?>\n${new XMLSerializer().serializeToString(file)}\n`;
}
