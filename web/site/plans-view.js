// The band plans of an import: one per satellite, each with its heading,
// the plan, a line that names the TP pointed at, and a button that saves
// the plan as an .svg file.
import { drawBandPlan, findingsByRow, roveTps, svgFile } from './band-plan.js';
import { baseName, download } from './files.js';
import { plural } from './texts.js';

// "13.00000000", as a number cell's text reads, is shown as 13.
function longitudeShown(text) {
  return /^-?\d+(\.\d+)?$/.test(text) ? String(Number(text)) : text;
}

function satelliteTitle(satellite) {
  if (satellite.line === 0) return 'TPs before the first satellite';
  const where = `line ${satellite.line} of '${satellite.sheet}'`;
  const at = satellite.longitude ? ` at ${longitudeShown(satellite.longitude)}` : '';
  return `'${satellite.name}'${at}, ${where}`;
}

function satelliteSummary(satellite, marked, findings) {
  const parts = [plural(satellite.tps.length + satellite.tpsNotKept, 'TP', 'TPs')];
  if (satellite.line !== 0) parts.push(`local frequencies ${satellite.localFre1}/${satellite.localFre2}`);
  if (!satellite.written) parts.push('not written: the TP file was full');
  if (satellite.tpsNotKept > 0) {
    parts.push(`${satellite.tpsNotKept} of them not drawn: the plans of one workbook are full`);
  }
  parts.push(marked === 0 ? 'no TP marked' : `${plural(marked, 'TP', 'TPs')} marked`);
  const said = findings.map((f) => `${f.kind}: ${f.message}`);
  return `${parts.join(', ')}.${said.length ? ` The satellite row: ${said.join('; ')}.` : ''}`;
}

// The width the plans are drawn in: the section's, within reason.
function planWidth(container) {
  return Math.round(Math.min(Math.max(container.clientWidth, 300), 1200));
}

// findings: those the import's check lists; findingCount: all there were
// (a check lists the first thousand of a kind).
export function showPlans(container, plan, findings, findingCount, workbookName) {
  container.replaceChildren();
  if (findings.some((f) => f.kind === 'capacity')) {
    const note = document.createElement('p');
    note.textContent = 'The rows the full TP file left unread (see the capacity findings) are not drawn.';
    container.append(note);
  }
  if (findings.length < findingCount) {
    const note = document.createElement('p');
    note.textContent = `The plans mark the ${plural(findings.length, 'finding', 'findings')} listed above; the other ${
      findingCount - findings.length} are not marked.`;
    container.append(note);
  }
  const rows = findingsByRow(findings);
  const width = planWidth(container);
  plan.satellites.forEach((satellite, index) => {
    const title = satelliteTitle(satellite);
    const article = document.createElement('article');
    article.className = 'plan';
    const heading = document.createElement('h4');
    heading.id = `plan-${index}`;
    heading.textContent = title;
    const { svg, tps, marked } = drawBandPlan(satellite, rows, width, `Band plan of ${title}`);
    svg.setAttribute('aria-labelledby', heading.id);
    const ownFindings = satellite.line === 0 ? [] : rows.get(`${satellite.sheet}\n${satellite.line}`) ?? [];
    const summary = document.createElement('p');
    summary.textContent = satelliteSummary(satellite, marked, ownFindings);
    // The TP pointed at or moved to, for the eye (a screen reader reads the
    // TP's own name).
    const pointed = document.createElement('p');
    pointed.className = 'pointed';
    pointed.textContent = tps.length ? 'Point at a TP, or move through them with the arrow keys, to read it here.' : '';
    roveTps(svg, tps, (label) => { pointed.textContent = label; });
    const save = document.createElement('button');
    save.type = 'button';
    save.textContent = 'Save this plan as SVG';
    save.setAttribute('aria-describedby', heading.id);
    save.addEventListener('click', () => {
      const name = satellite.name || 'no satellite';
      download(svgFile(svg), `${baseName(workbookName, 'channels')} ${name} band plan.svg`, 'image/svg+xml');
    });
    article.append(heading, summary, svg, pointed, save);
    container.append(article);
  });
  if (plan.satellitesNotKept > 0) {
    const more = document.createElement('p');
    more.textContent = `${plural(plan.satellitesNotKept, 'more satellite row is', 'more satellite rows are')} not drawn.`;
    container.append(more);
  }
}
