// Autostart: every startup item with its command, source and location, a switch per item and a
// filter. After each switch the list is read again, since a switch can change an item's id.
(function () {
  'use strict';

  const { el, clear, icon, busy, failureBlock, loadingBlock, report } = window.VelmoUI;
  const F = window.VelmoFormat;
  const call = window.VelmoBridge.call;

  let root = null;
  let items = [];
  let loaded = false;
  let loading = false;
  let stateFilter = 'all';
  const refs = {};

  function str(v) {
    return typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v);
  }

  function displayName(item) {
    const name = str(item.name);
    return name === '' ? '(domyślna)' : name;
  }

  function kindLabel(item) {
    return item.type === 'file' ? 'Folder Autostart' : 'Rejestr';
  }

  function build() {
    refs.refresh = el('button', { className: 'btn btn-secondary', attrs: { type: 'button', id: 'startup-refresh' } }, icon('refresh'), 'Odśwież');
    refs.refresh.addEventListener('click', function () { load(); });
    root.querySelector('#startup-actions').appendChild(refs.refresh);

    refs.filter = el('input', { className: 'input', attrs: { id: 'startup-filter', type: 'search', placeholder: 'Filtruj po nazwie lub poleceniu', 'aria-label': 'Filtruj elementy autostartu', autocomplete: 'off', spellcheck: 'false' } });
    refs.filter.addEventListener('input', renderList);

    const seg = el('div', { className: 'segmented', attrs: { role: 'radiogroup', 'aria-label': 'Pokaż elementy' } });
    refs.segButtons = [];
    for (const [value, label] of [['all', 'Wszystkie'], ['on', 'Włączone'], ['off', 'Wyłączone']]) {
      const b = el('button', { className: 'seg-btn', attrs: { type: 'button', role: 'radio', 'aria-checked': value === stateFilter ? 'true' : 'false', tabindex: value === stateFilter ? '0' : '-1' }, dataset: { value: value } }, el('span', { text: label }), el('span', { className: 'seg-count tabular', text: '' }));
      b.addEventListener('click', function () { setStateFilter(value, false); });
      refs.segButtons.push(b);
      seg.appendChild(b);
    }
    // Arrow keys move within the radio group, as screen-reader users expect.
    seg.addEventListener('keydown', function (e) {
      const order = ['all', 'on', 'off'];
      const idx = order.indexOf(stateFilter);
      let next = -1;
      if (e.key === 'ArrowRight' || e.key === 'ArrowDown') next = (idx + 1) % order.length;
      if (e.key === 'ArrowLeft' || e.key === 'ArrowUp') next = (idx + order.length - 1) % order.length;
      if (next < 0) return;
      e.preventDefault();
      setStateFilter(order[next], true);
    });

    refs.count = el('span', { className: 'muted tabular toolbar-count', attrs: { 'aria-live': 'polite' } });
    refs.toolbar = el(
      'div',
      { className: 'toolbar' },
      el('div', { className: 'search-field' }, icon('search'), refs.filter),
      seg,
      refs.count
    );
    // The filter has nothing to work on until a list has been read.
    refs.toolbar.hidden = true;
    refs.list = el('div', { className: 'startup-list' });
    refs.body = el('div', { className: 'startup-body' });
    clear(root.querySelector('#startup-body')).append(refs.toolbar, refs.body);
  }

  function setStateFilter(value, focus) {
    stateFilter = value;
    for (const b of refs.segButtons) {
      const on = b.dataset.value === value;
      b.setAttribute('aria-checked', on ? 'true' : 'false');
      b.tabIndex = on ? 0 : -1;
      if (on && focus) b.focus();
    }
    renderList();
  }

  function matches(item, needle) {
    if (stateFilter === 'on' && item.enabled !== true) return false;
    if (stateFilter === 'off' && item.enabled === true) return false;
    if (!needle) return true;
    const hay = [displayName(item), F.command(item.command), str(item.source), str(item.location), kindLabel(item)].join('\n').toLocaleLowerCase('pl');
    return hay.includes(needle);
  }

  function commandNode(item) {
    const text = F.command(item.command);
    if (text === '') {
      return el('div', { className: 'item-command is-empty', text: item.command === null ? '(brak danych)' : '(puste polecenie)' });
    }
    return el('div', { className: 'item-command mono', text: text, attrs: { title: text } });
  }

  function row(item) {
    const enabled = item.enabled === true;
    const name = displayName(item);
    const toggle = el(
      'button',
      {
        className: 'switch' + (enabled ? ' is-on' : ''),
        attrs: { type: 'button', role: 'switch', 'aria-checked': enabled ? 'true' : 'false', 'aria-label': (enabled ? 'Wyłącz z autostartu: ' : 'Włącz w autostarcie: ') + name },
        dataset: { id: str(item.id) },
      },
      el('span', { className: 'switch-track', attrs: { 'aria-hidden': 'true' } }, el('span', { className: 'switch-thumb' }))
    );
    toggle.addEventListener('click', function () { switchItem(item, toggle); });
    return el(
      'article',
      { className: 'startup-item' + (enabled ? '' : ' is-off') },
      el('div', { className: 'item-toggle' }, toggle),
      el(
        'div',
        { className: 'item-main' },
        el(
          'div',
          { className: 'item-head' },
          el('span', { className: 'item-name', text: name, attrs: { title: name } }),
          el('span', { className: 'pill ' + (enabled ? 'pill-on' : 'pill-off'), text: enabled ? 'Włączony' : 'Wyłączony' })
        ),
        commandNode(item),
        el(
          'div',
          { className: 'item-meta' },
          el('span', { className: 'tag' }, icon(item.type === 'file' ? 'folder' : 'registry'), el('span', { text: str(item.source) || kindLabel(item) })),
          el('span', { className: 'item-location mono', text: str(item.location), attrs: { title: str(item.location) } })
        )
      )
    );
  }

  function renderList() {
    if (!loaded) return;
    const needle = refs.filter.value.trim().toLocaleLowerCase('pl');
    const enabledCount = items.filter(function (i) { return i.enabled === true; }).length;
    const counts = { all: items.length, on: enabledCount, off: items.length - enabledCount };
    for (const b of refs.segButtons) b.lastChild.textContent = String(counts[b.dataset.value]);

    const shownItems = items.filter(function (i) { return matches(i, needle); });
    refs.count.textContent = needle || stateFilter !== 'all' ? 'Pokazano ' + shownItems.length + ' z ' + items.length : items.length + ' ' + F.plural(items.length, 'element', 'elementy', 'elementów');
    clear(refs.list);
    if (!items.length) {
      refs.list.appendChild(el('div', { className: 'empty-state' }, icon('power'), el('p', { text: 'Brak elementów autostartu.' })));
    } else if (!shownItems.length) {
      refs.list.appendChild(el('div', { className: 'empty-state' }, icon('search'), el('p', { text: 'Żaden element nie pasuje do filtra.' })));
    } else {
      for (const item of shownItems) refs.list.appendChild(row(item));
    }
  }

  // Reads the list again; keeps the filter and, where it can, the keyboard focus.
  async function load(focusId) {
    if (loading) return;
    loading = true;
    if (!loaded) clear(refs.body).appendChild(loadingBlock('Wczytywanie elementów autostartu…'));
    const envelope = await busy(refs.refresh, function () { return call('get_startup_items'); });
    loading = false;
    if (!envelope) return;
    if (!envelope.ok || !Array.isArray(envelope.data)) {
      loaded = false;
      items = [];
      refs.toolbar.hidden = true;
      clear(refs.body).appendChild(failureBlock(envelope.ok ? { error: 'Program zwrócił nieprawidłową listę elementów.', detail: '' } : envelope, function () { load(); }, 'Nie udało się wczytać elementów autostartu'));
      return;
    }
    items = envelope.data.filter(function (i) { return i && typeof i === 'object'; });
    if (!loaded) {
      loaded = true;
      refs.toolbar.hidden = false;
      clear(refs.body).appendChild(refs.list);
    }
    renderList();
    if (focusId !== undefined) {
      const target = Array.from(refs.list.querySelectorAll('.switch')).find(function (b) { return b.dataset.id === focusId; });
      if (target) target.focus();
      else refs.filter.focus();
    }
  }

  async function switchItem(item, toggle) {
    const enable = item.enabled !== true;
    const envelope = await busy(toggle, function () { return call('set_startup_enabled', str(item.id), enable); });
    if (!envelope) return;
    report(envelope);
    // A renamed Startup-folder entry comes back under a new id built from its new path.
    let nextId = str(item.id);
    if (envelope.ok && envelope.data && typeof envelope.data.path === 'string' && nextId.startsWith('file|')) nextId = 'file|' + envelope.data.path;
    await load(nextId);
  }

  window.VelmoSections = window.VelmoSections || {};
  window.VelmoSections.startup = {
    init: function (node) {
      root = node;
      build();
      load();
    },
  };
})();
