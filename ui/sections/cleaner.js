// Czyszczenie: background scan followed by polling, results per category with a choice,
// confirmation before deleting, the clean report, and emptying the recycle bin.
(function () {
  'use strict';

  const { el, clear, icon, busy, failureBlock, report, toast, confirmDialog, detailsBlock } = window.VelmoUI;
  const F = window.VelmoFormat;
  const call = window.VelmoBridge.call;

  // The scan runs in the program whatever the page does; the page only asks how far it is.
  const POLL_VISIBLE_MS = 400;
  const POLL_BACKGROUND_MS = 2000;

  let root = null;
  let shown = false;
  let polling = false;
  let pollTimer = 0;
  let lastState = null;
  let results = [];
  let resultsStale = false;
  const selected = new Set();
  let userTouchedSelection = false;
  let cleaning = false;

  const refs = {};

  function filesText(n) {
    const count = Number(n) || 0;
    return F.integer(count) + ' ' + F.plural(count, 'plik', 'pliki', 'plików');
  }

  // ---- layout ----------------------------------------------------------------------------------

  function build() {
    refs.scanBtn = el('button', { className: 'btn btn-primary', attrs: { type: 'button', id: 'scan-button' } }, icon('search'), el('span', { text: 'Skanuj' }));
    refs.binBtn = el('button', { className: 'btn btn-secondary', attrs: { type: 'button', id: 'empty-bin-button' } }, icon('recycle'), 'Opróżnij kosz');
    refs.scanBtn.addEventListener('click', startScan);
    refs.binBtn.addEventListener('click', emptyBin);
    const actions = root.querySelector('#cleaner-actions');
    actions.appendChild(refs.binBtn);
    actions.appendChild(refs.scanBtn);

    // Progress card.
    refs.progressFill = el('div', { className: 'progress-fill' });
    refs.progress = el('div', { className: 'progress', attrs: { role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100', 'aria-valuenow': '0', 'aria-label': 'Postęp skanowania', id: 'scan-progress' } }, refs.progressFill);
    refs.percent = el('span', { className: 'scan-percent tabular', text: '0%' });
    refs.phase = el('span', { className: 'scan-phase', text: 'Oczekiwanie' });
    refs.category = el('dd', { className: 'scan-category', text: '—' });
    refs.path = el('dd', { className: 'scan-path mono', text: '—' });
    refs.found = el('dd', { className: 'tabular', text: '0' });
    refs.scanned = el('dd', { className: 'tabular', text: '0' });
    refs.scanError = el('div', { className: 'banner-slot' });
    refs.scanCard = el(
      'article',
      { className: 'card span-all scan-card' },
      el('header', { className: 'card-head' }, el('span', { className: 'card-icon' }, icon('search')), el('h2', { className: 'card-title', text: 'Skanowanie' }), el('div', { className: 'card-head-end' }, refs.phase, refs.percent)),
      refs.progress,
      el(
        'dl',
        { className: 'scan-facts' },
        el('div', { className: 'scan-fact' }, el('dt', { text: 'Kategoria' }), refs.category),
        el('div', { className: 'scan-fact' }, el('dt', { text: 'Znalezione pliki' }), refs.found),
        el('div', { className: 'scan-fact' }, el('dt', { text: 'Przeanalizowane' }), refs.scanned),
        el('div', { className: 'scan-fact scan-fact-path' }, el('dt', { text: 'Bieżąca ścieżka' }), refs.path)
      ),
      refs.scanError
    );
    refs.live = el('div', { className: 'sr-only', attrs: { 'aria-live': 'polite' } });

    // Results card.
    refs.results = el('div', { className: 'cat-list', attrs: { role: 'group', 'aria-label': 'Kategorie do wyczyszczenia' } });
    refs.selectAll = el('input', { attrs: { type: 'checkbox', 'aria-label': 'Zaznacz wszystkie kategorie' } });
    refs.selectAll.addEventListener('change', function () {
      userTouchedSelection = true;
      selected.clear();
      if (refs.selectAll.checked) for (const r of results) selected.add(r.id);
      renderResults();
    });
    refs.summary = el('span', { className: 'cat-summary tabular', text: '' });
    refs.cleanBtn = el('button', { className: 'btn btn-danger', attrs: { type: 'button', id: 'clean-button' } }, icon('trash'), 'Wyczyść wybrane');
    refs.cleanBtn.addEventListener('click', cleanSelected);
    refs.staleNote = el('p', { className: 'note note-warn', text: 'Wyniki pochodzą ze skanowania sprzed czyszczenia. Uruchom skanowanie ponownie, aby zobaczyć aktualny stan.', attrs: { hidden: true } });
    refs.resultsCard = el(
      'article',
      { className: 'card span-all', attrs: { hidden: true } },
      el('header', { className: 'card-head' }, el('span', { className: 'card-icon' }, icon('sparkle')), el('h2', { className: 'card-title', text: 'Znalezione pliki' }), el('label', { className: 'select-all' }, refs.selectAll, el('span', { text: 'Zaznacz wszystkie' }))),
      refs.staleNote,
      refs.results,
      el('footer', { className: 'card-foot' }, refs.summary, refs.cleanBtn)
    );

    refs.reportSlot = el('div', { className: 'span-all' });
    refs.intro = el(
      'article',
      { className: 'card span-all intro' },
      el('span', { className: 'intro-icon' }, icon('sparkle')),
      el(
        'div',
        {},
        el('h2', { className: 'card-title', text: 'Gotowy do skanowania' }),
        el('p', { className: 'muted', text: 'Skanowanie sprawdza pliki tymczasowe użytkownika i systemu Windows, zrzuty awarii, pamięć miniatur oraz cache przeglądarek Edge i Chrome. Nic nie zostanie usunięte bez Twojego potwierdzenia.' })
      )
    );

    refs.topBanner = el('div', { className: 'span-all banner-slot' });
    const grid = el('div', { className: 'grid' }, refs.topBanner, refs.intro, refs.scanCard, refs.reportSlot, refs.resultsCard, refs.live);
    refs.scanCard.hidden = true;
    clear(root.querySelector('#cleaner-body')).appendChild(grid);
  }

  // ---- scan state ------------------------------------------------------------------------------

  let charWidth = 0;

  // How many characters of the monospace path fit on its line.
  function pathWidthChars() {
    if (!charWidth) {
      const canvas = document.createElement('canvas');
      const ctx = canvas.getContext('2d');
      if (ctx) {
        ctx.font = window.getComputedStyle(refs.path).font;
        charWidth = ctx.measureText('0123456789').width / 10;
      }
      if (!(charWidth > 0)) charWidth = 8;
    }
    const w = refs.path.clientWidth || 600;
    return Math.max(24, Math.floor(w / charWidth) - 1);
  }

  function renderState(state) {
    lastState = state;
    const running = state.running === true;
    const progress = Math.max(0, Math.min(100, Number(state.progress) || 0));
    const seen = running || state.done === true || (state.phase && state.phase !== 'Oczekiwanie');
    refs.scanCard.hidden = !seen;
    refs.intro.hidden = seen || results.length > 0;

    refs.progressFill.style.width = progress + '%';
    refs.progress.setAttribute('aria-valuenow', String(progress));
    refs.progress.setAttribute('aria-valuetext', F.percent(progress));
    refs.progress.classList.toggle('is-running', running);
    refs.percent.textContent = F.percent(progress);
    refs.phase.textContent = String(state.phase ?? '');
    refs.category.textContent = String(state.current_category || '—');
    const fullPath = String(state.current_path ?? '');
    refs.path.textContent = fullPath ? F.middle(fullPath, pathWidthChars()) : '—';
    if (fullPath) refs.path.setAttribute('title', fullPath);
    else refs.path.removeAttribute('title');
    refs.found.textContent = F.integer(Number(state.files_found) || 0);
    refs.scanned.textContent = F.integer(Number(state.files_scanned) || 0);

    const failed = !running && typeof state.error === 'string' && state.error !== '';
    clear(refs.scanError);
    if (failed) refs.scanError.appendChild(failureBlock({ error: state.error, detail: 'Faza: ' + String(state.phase ?? '') }, null, 'Skanowanie nie powiodło się'));
    refs.progress.classList.toggle('is-failed', failed);

    const badge = document.getElementById('nav-cleaner-badge');
    if (badge) badge.hidden = !running;
    setScanButton(running);
    updateFooter();
  }

  function setScanButton(running) {
    const btn = refs.scanBtn;
    const label = btn.querySelector('span:not(.spinner)');
    if (running) {
      if (!btn.classList.contains('is-busy')) {
        btn.classList.add('is-busy');
        btn.insertBefore(el('span', { className: 'spinner', attrs: { 'aria-hidden': 'true' } }), btn.firstChild);
      }
      btn.disabled = true;
      btn.setAttribute('aria-busy', 'true');
      label.textContent = 'Skanowanie…';
    } else if (btn.dataset.busy !== '1') {
      const spin = btn.querySelector('.spinner');
      if (spin) spin.remove();
      btn.classList.remove('is-busy');
      btn.removeAttribute('aria-busy');
      btn.disabled = false;
      label.textContent = results.length ? 'Skanuj ponownie' : 'Skanuj';
    }
  }

  function acceptResults(state) {
    const list = Array.isArray(state.results) ? state.results.filter(function (r) { return r && typeof r.id === 'string'; }) : [];
    results = list;
    resultsStale = false;
    if (!userTouchedSelection) {
      selected.clear();
      for (const r of results) if (Number(r.files) > 0) selected.add(r.id);
    } else {
      for (const id of Array.from(selected)) if (!results.some(function (r) { return r.id === id; })) selected.delete(id);
    }
    renderResults();
  }

  function scanIsRunning() {
    return !!(lastState && lastState.running);
  }

  function schedule(delay) {
    window.clearTimeout(pollTimer);
    pollTimer = window.setTimeout(pollOnce, delay);
  }

  async function pollOnce() {
    if (!polling) return;
    if (document.visibilityState === 'hidden') {
      schedule(POLL_BACKGROUND_MS);
      return;
    }
    const envelope = await call('get_cleaner_scan_status');
    if (!polling) return;
    if (!envelope.ok || !envelope.data || typeof envelope.data !== 'object') {
      clear(refs.scanError).appendChild(failureBlock(envelope.ok ? { error: 'Program zwrócił puste dane o skanowaniu.', detail: '' } : envelope, null, 'Nie udało się odczytać postępu skanowania'));
      schedule(POLL_BACKGROUND_MS);
      return;
    }
    handleState(envelope.data, true);
  }

  function handleState(state, fromPoll) {
    const wasRunning = scanIsRunning();
    renderState(state);
    if (state.running) {
      polling = true;
      schedule(shown ? POLL_VISIBLE_MS : POLL_BACKGROUND_MS);
      return;
    }
    polling = false;
    window.clearTimeout(pollTimer);
    if (state.done && !state.error) {
      acceptResults(state);
      setScanButton(false);
      if (fromPoll && wasRunning) {
        const total = results.reduce(function (s, r) { return s + (Number(r.size) || 0); }, 0);
        const files = results.reduce(function (s, r) { return s + (Number(r.files) || 0); }, 0);
        const msg = 'Skanowanie zakończone: ' + filesText(files) + ', ' + F.bytes(total) + '.';
        refs.live.textContent = msg;
        if (!shown) toast('success', null, msg);
      }
    } else if (state.done && state.error && fromPoll && wasRunning && !shown) {
      toast('error', 'Skanowanie nie powiodło się', state.error, '');
    }
  }

  async function startScan() {
    if (scanIsRunning()) return;
    userTouchedSelection = false;
    // The button stays in its working state from the click until the scan has ended.
    setScanButton(true);
    refs.cleanBtn.disabled = true;
    const envelope = await call('start_cleaner_scan');
    if (!envelope.ok || !envelope.data || typeof envelope.data !== 'object') {
      setScanButton(false);
      updateFooter();
      report(envelope.ok ? { ok: false, error: 'Program zwrócił puste dane o skanowaniu.', detail: '' } : envelope);
      return;
    }
    clear(refs.reportSlot);
    clear(refs.topBanner);
    handleState(envelope.data, false);
    if (envelope.data.running) {
      // Results of the previous scan are gone in the program as soon as a new one starts.
      results = [];
      renderResults();
      polling = true;
      refs.live.textContent = 'Skanowanie rozpoczęte.';
    }
  }

  // ---- results -----------------------------------------------------------------------------------

  function renderResults() {
    refs.resultsCard.hidden = results.length === 0;
    refs.intro.hidden = results.length > 0 || !refs.scanCard.hidden;
    refs.staleNote.hidden = !resultsStale;
    clear(refs.results);
    for (const r of results) {
      const id = r.id;
      const files = Number(r.files) || 0;
      const size = Number(r.size) || 0;
      const box = el('input', { attrs: { type: 'checkbox', 'aria-describedby': 'cat-desc-' + id } });
      box.checked = selected.has(id);
      box.addEventListener('change', function () {
        userTouchedSelection = true;
        if (box.checked) selected.add(id);
        else selected.delete(id);
        row.classList.toggle('is-selected', box.checked);
        updateFooter();
      });
      const row = el(
        'label',
        { className: 'cat-row' + (files === 0 ? ' is-empty' : '') + (box.checked ? ' is-selected' : '') },
        box,
        el('span', { className: 'cat-text' }, el('span', { className: 'cat-name', text: String(r.name ?? id) }), el('span', { className: 'cat-desc', text: String(r.description ?? ''), attrs: { id: 'cat-desc-' + id } })),
        el('span', { className: 'cat-files tabular', text: filesText(files) }),
        el('span', { className: 'cat-size tabular', text: F.bytes(size) })
      );
      refs.results.appendChild(row);
    }
    updateFooter();
  }

  function chosen() {
    return results.filter(function (r) { return selected.has(r.id); });
  }

  function updateFooter() {
    if (!refs.summary) return;
    const picked = chosen();
    const size = picked.reduce(function (s, r) { return s + (Number(r.size) || 0); }, 0);
    const files = picked.reduce(function (s, r) { return s + (Number(r.files) || 0); }, 0);
    refs.summary.textContent = picked.length
      ? 'Wybrano ' + picked.length + ' z ' + results.length + ' · ' + filesText(files) + ' · ' + F.bytes(size)
      : 'Nie wybrano żadnej kategorii';
    refs.cleanBtn.disabled = picked.length === 0 || cleaning || scanIsRunning();
    refs.selectAll.checked = results.length > 0 && picked.length === results.length;
    refs.selectAll.indeterminate = picked.length > 0 && picked.length < results.length;
  }

  async function cleanSelected() {
    const picked = chosen();
    if (!picked.length || cleaning) return;
    const size = picked.reduce(function (s, r) { return s + (Number(r.size) || 0); }, 0);
    const files = picked.reduce(function (s, r) { return s + (Number(r.files) || 0); }, 0);
    const body = el(
      'div',
      {},
      el('p', { text: 'Z poniższych kategorii zostaną trwale usunięte pliki (bez przenoszenia do kosza):' }),
      el(
        'ul',
        { className: 'confirm-list' },
        picked.map(function (r) {
          return el('li', {}, el('span', { text: String(r.name ?? r.id) }), el('span', { className: 'tabular muted', text: filesText(r.files) + ' · ' + F.bytes(Number(r.size) || 0) }));
        })
      ),
      el('p', { className: 'confirm-total tabular', text: 'Razem według ostatniego skanowania: ' + F.bytes(size) + ' (' + filesText(files) + ').' }),
      el('p', { className: 'muted', text: 'Pliki używane w tej chwili przez inne programy zostaną pominięte. Tej operacji nie można cofnąć.' })
    );
    const ok = await confirmDialog({ title: 'Usunąć wybrane pliki?', body: body, confirmLabel: 'Usuń ' + F.bytes(size), danger: true });
    if (!ok) return;
    cleaning = true;
    updateFooter();
    let envelope;
    try {
      envelope = await busy(refs.cleanBtn, function () { return call('clean_categories', picked.map(function (r) { return r.id; })); });
    } finally {
      cleaning = false;
    }
    if (!envelope) return;
    if (!envelope.ok) {
      report(envelope);
      updateFooter();
      return;
    }
    const rep = envelope.data && typeof envelope.data === 'object' ? envelope.data : {};
    renderReport(rep);
    const failedCount = Number(rep.failed) || 0;
    toast(
      failedCount ? 'warning' : 'success',
      null,
      'Usunięto ' + filesText(rep.deleted_files) + ' (' + F.bytes(Number(rep.deleted_size) || 0) + ').' + (failedCount ? ' Nie udało się usunąć: ' + filesText(failedCount) + '.' : '')
    );
    resultsStale = true;
    selected.clear();
    userTouchedSelection = true;
    renderResults();
  }

  function renderReport(rep) {
    const details = Array.isArray(rep.details) ? rep.details : [];
    const failedCount = Number(rep.failed) || 0;
    const rows = details.map(function (d) {
      const f = Number(d.failed) || 0;
      return el(
        'tr',
        {},
        el('td', { text: String(d.name ?? d.id ?? '') }),
        el('td', { className: 'num', text: F.integer(Number(d.deleted_files) || 0) }),
        el('td', { className: 'num', text: F.bytes(Number(d.deleted_size) || 0) }),
        el('td', { className: 'num' + (f ? ' text-warn' : ' muted'), text: F.integer(f) })
      );
    });
    const card = el(
      'article',
      { className: 'card report-card', attrs: { 'aria-labelledby': 'report-title' } },
      el('header', { className: 'card-head' }, el('span', { className: 'card-icon icon-ok' }, icon('check')), el('h2', { className: 'card-title', text: 'Raport czyszczenia', attrs: { id: 'report-title' } }), el('span', { className: 'card-head-end muted', text: F.dateTime(new Date()) })),
      el(
        'div',
        { className: 'report-totals' },
        el('div', { className: 'report-total' }, el('span', { className: 'report-figure tabular', text: F.bytes(Number(rep.deleted_size) || 0) }), el('span', { className: 'muted', text: 'odzyskane miejsce' })),
        el('div', { className: 'report-total' }, el('span', { className: 'report-figure tabular', text: F.integer(Number(rep.deleted_files) || 0) }), el('span', { className: 'muted', text: 'usunięte pliki' })),
        el('div', { className: 'report-total' + (failedCount ? ' is-warn' : '') }, el('span', { className: 'report-figure tabular', text: F.integer(failedCount) }), el('span', { className: 'muted', text: 'nieusunięte pliki' }))
      ),
      failedCount ? el('p', { className: 'note note-warn', text: 'Części plików nie udało się usunąć — zwykle są otwarte w innych programach albo wymagają uprawnień administratora.' }) : null,
      rows.length
        ? el(
            'div',
            { className: 'table-wrap' },
            el(
              'table',
              { className: 'table' },
              el('thead', {}, el('tr', {}, el('th', { text: 'Kategoria', attrs: { scope: 'col' } }), el('th', { className: 'num', text: 'Usunięte pliki', attrs: { scope: 'col' } }), el('th', { className: 'num', text: 'Rozmiar', attrs: { scope: 'col' } }), el('th', { className: 'num', text: 'Nieusunięte', attrs: { scope: 'col' } }))),
              el('tbody', {}, rows)
            )
          )
        : el('p', { className: 'empty-note', text: 'Nie wyczyszczono żadnej kategorii.' })
    );
    clear(refs.reportSlot).appendChild(card);
  }

  // ---- recycle bin ---------------------------------------------------------------------------------

  async function emptyBin() {
    const ok = await confirmDialog({
      title: 'Opróżnić kosz?',
      body: el(
        'div',
        {},
        el('p', { text: 'Wszystkie pliki z kosza na każdym dysku zostaną trwale usunięte.' }),
        el('p', { className: 'muted', text: 'Tej operacji nie można cofnąć. Przed potwierdzeniem upewnij się, że w koszu nie ma niczego, co chcesz zachować.' })
      ),
      confirmLabel: 'Opróżnij kosz',
      danger: true,
    });
    if (!ok) return;
    const envelope = await busy(refs.binBtn, function () { return call('empty_recycle_bin'); });
    if (envelope) report(envelope, 'Kosz został opróżniony.');
  }

  // ---- life cycle ------------------------------------------------------------------------------------

  async function restore() {
    // Picks up a scan started earlier in this run (or its results) when the page opens.
    const envelope = await call('get_cleaner_scan_status');
    if (envelope.ok && envelope.data && typeof envelope.data === 'object') {
      clear(refs.topBanner);
      handleState(envelope.data, false);
    } else if (!envelope.ok) {
      clear(refs.topBanner).appendChild(failureBlock(envelope, function () { clear(refs.topBanner); restore(); }, 'Nie udało się odczytać stanu skanowania'));
    }
  }

  window.VelmoSections = window.VelmoSections || {};
  window.VelmoSections.cleaner = {
    init: function (node) {
      root = node;
      build();
      restore();
    },
    show: function () {
      shown = true;
      if (polling) schedule(0);
    },
    hide: function () {
      shown = false;
      if (polling) schedule(POLL_BACKGROUND_MS);
    },
  };

  // Keep the shortened path fitted to the room it has.
  window.addEventListener('resize', function () {
    if (lastState && refs.path) {
      const full = String(lastState.current_path ?? '');
      if (full) refs.path.textContent = F.middle(full, pathWidthChars());
    }
  });
})();
