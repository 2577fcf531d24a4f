// The TP lists kept in this browser: added by choosing or dropping them,
// each named with what it holds, removed with its button; and a workbook
// started from them, as zembra-tp new starts one.
import { download } from './files.js';
import { keepList, keptLists, removeList } from './lists-store.js';
import { plural, withoutProgramName } from './texts.js';

const $ = (id) => document.getElementById(id);

function describe(list) {
  const skipped = list.skippedCount > 0
    ? `; ${plural(list.skippedCount, 'entry', 'entries')} left out (${list.skipped
      .map((s) => `line ${s.line}: ${s.reason}`).join('; ')}${list.skippedCount > list.skipped.length ? '; …' : ''})`
    : '';
  return `${plural(list.satellites.length, 'satellite', 'satellites')}, ${plural(list.tps, 'TP', 'TPs')}${skipped}`;
}

export class ListsView {
  constructor(engine) {
    this.engine = engine;
    this.lists = [];
    $('start-form').addEventListener('submit', (event) => {
      event.preventDefault();
      this.start();
    });
    $('start-lnb').addEventListener('change', () => {
      $('start-los').hidden = $('start-lnb').value !== 'other';
    });
    $('start-filter').addEventListener('input', () => this.filter());
    $('remove-lists').addEventListener('click', () => this.remove(this.lists.map((list) => list.name)));
  }

  say(text) {
    $('lists-status').textContent = text;
  }

  // The lists as the engine takes them: { name, file }; read afresh, for
  // another tab of the page may have changed them.
  async forEngine() {
    await this.load();
    return this.lists.map(({ name, file }) => ({ name, file }));
  }

  async load() {
    try {
      this.lists = await keptLists();
    } catch (error) {
      this.lists = [];
      this.say(`The lists kept in this browser cannot be read: ${error.message}`);
    }
    this.render();
  }

  // Each file is read by the engine first: one it cannot use is named with
  // why and not kept.
  async add(files) {
    const kept = [];
    const refused = [];
    for (const file of files) {
      // Kept under a name the engine takes as one path of its list of lists
      // (a file name may hold a line break).
      const name = file.name.replace(/[\x00-\x1f\x7f]/g, ' ');
      let result;
      try {
        ({ result } = await this.engine.request('list', { file }));
      } catch (error) {
        refused.push(`'${name}' is not kept: ${error.cancelled ? 'cancelled' : error.message}`);
        continue;
      }
      if (result.error) {
        refused.push(`Not kept: ${result.error}`);  // the reason names the file
        continue;
      }
      // Every import reads them all, bounded as the dialog bounds its lists
      // folder; the lists as they are now (another tab may have added some).
      await this.load();
      const others = this.lists.filter((list) => list.name !== name)
        .reduce((bytes, list) => bytes + list.bytesCounted, 0);
      if (others + result.bytesCounted > result.maxListsBytes) {
        refused.push(`'${name}' is not kept: the lists would hold more than ${
          result.maxListsBytes >> 20} MiB together; remove one first.`);
        continue;
      }
      try {
        await keepList({ ...result, name, file });
        kept.push(`'${name}' is kept: ${describe(result)}.`);
      } catch (error) {
        refused.push(`'${name}' is not kept: ${error.message}`);
      }
    }
    await this.load();
    // Many lists added at once are counted; each one refused is told.
    const told = kept.length > 1 ? [`${plural(kept.length, 'list is', 'lists are')} kept.`] : kept;
    this.say([...told, ...refused].join(' '));
  }

  // The focus goes to the next list's button, else to the file input.
  async remove(names) {
    const buttons = [...document.querySelectorAll('#kept-lists button')];
    const at = buttons.findIndex((button) => button.dataset.name === names[0]);
    try {
      for (const name of names) await removeList(name);
      this.say(names.length === 1 ? `'${names[0]}' is removed.` : 'Every list is removed.');
    } catch (error) {
      this.say(`A list could not be removed: ${error.message}`);
    }
    await this.load();
    const left = [...document.querySelectorAll('#kept-lists button')];
    (left[Math.min(at, left.length - 1)] ?? $('list-files')).focus();
  }

  render() {
    const items = this.lists.map((list) => {
      const item = document.createElement('li');
      const text = document.createElement('span');
      text.textContent = `${list.name}: ${describe(list)}`;
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'quiet';
      remove.textContent = 'Remove';
      remove.setAttribute('aria-label', `Remove ${list.name}`);
      remove.dataset.name = list.name;
      remove.addEventListener('click', () => this.remove([list.name]));
      item.append(text, remove);
      return item;
    });
    $('kept-lists').replaceChildren(...items);
    $('lists-none').hidden = this.lists.length > 0;
    $('remove-lists').hidden = this.lists.length < 2;
    $('lists-used').textContent = this.lists.length
      ? `Each workbook opened is checked against ${plural(this.lists.length, 'list', 'lists')}.`
      : '';
    this.renderSatellites();
  }

  // The satellites of the lists, one per position, to start a workbook with.
  renderSatellites() {
    const byPosition = new Map();
    for (const list of this.lists) {
      for (const satellite of list.satellites) {
        if (!satellite.longitude) continue;
        const entry = byPosition.get(satellite.longitude) ?? { names: new Set(), tps: 0 };
        if (satellite.name) entry.names.add(satellite.name);
        entry.tps += satellite.tps;
        byPosition.set(satellite.longitude, entry);
      }
    }
    const east = (text) => parseFloat(text) * (text.endsWith('W') ? -1 : 1);
    const positions = [...byPosition.keys()].sort((a, b) => east(b) - east(a));
    const chosen = new Set([...document.querySelectorAll('#start-satellites input:checked')].map((i) => i.value));
    $('start-satellites').replaceChildren(...positions.map((position) => {
      const { names, tps } = byPosition.get(position);
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.value = position;
      box.checked = chosen.has(position);
      label.append(box, ` ${position} ${[...names].join(', ')} (${plural(tps, 'TP', 'TPs')} in the lists)`);
      return label;
    }));
    $('start').hidden = positions.length === 0;
    this.filter();
  }

  filter() {
    const words = $('start-filter').value.trim().toLowerCase();
    for (const label of $('start-satellites').children) {
      label.hidden = words !== '' && !label.textContent.toLowerCase().includes(words);
    }
  }

  lnbChoice() {
    const choice = $('start-lnb').value;
    if (choice !== 'other') return choice;
    return `${$('start-lo1').value.trim()},${$('start-lo2').value.trim()}`;
  }

  async start() {
    const satellites = [...document.querySelectorAll('#start-satellites input:checked')].map((i) => i.value);
    const say = (text) => { $('start-status').textContent = text; };
    if (satellites.length === 0) {
      say('Choose at least one satellite.');
      return;
    }
    // A name of the operator's, as a file name of this folder.
    const name = `${$('start-name').value.trim().replace(/[\\/]/g, '_').replace(/\.xlsx$/i, '') || 'channels'}.xlsx`;
    // Every satellite chosen, those the filter hides too.
    say(`Writing '${name}' with ${satellites.join(', ')}…`);
    try {
      const { result, workbook } = await this.engine.request('new', {
        lists: await this.forEngine(), satellites, lnb: this.lnbChoice(), name,
      });
      const told = withoutProgramName(`${result.out}${result.err}`);
      if (workbook) {
        download(workbook, name, 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
        say(told);
      } else {
        say(`No workbook was written: ${told}`);
      }
    } catch (error) {
      say(`No workbook was written: ${error.cancelled ? 'cancelled' : error.message}`);
    }
  }
}
