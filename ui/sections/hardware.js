// Sprzęt: the hardware inventory, read once (the program keeps it for the run) and shown as cards.
(function () {
  'use strict';

  const { el, clear, icon, busy, failureBlock, loadingBlock } = window.VelmoUI;
  const F = window.VelmoFormat;
  const call = window.VelmoBridge.call;

  let body = null;
  let refreshButton = null;

  function text(v) {
    return typeof v === 'string' ? v.trim() : v === null || v === undefined ? '' : String(v);
  }

  function value(v) {
    const t = text(v);
    return t ? el('dd', { text: t }) : el('dd', { className: 'muted', text: '—', attrs: { 'aria-label': 'brak danych' } });
  }

  function kvList(rows) {
    return el(
      'dl',
      { className: 'kv' },
      rows.map(function (row) {
        return el('div', { className: 'kv-row' }, el('dt', { text: row[0] }), value(row[1]));
      })
    );
  }

  function card(iconName, title, content, extraClass) {
    return el(
      'article',
      { className: 'card' + (extraClass ? ' ' + extraClass : '') },
      el('header', { className: 'card-head' }, el('span', { className: 'card-icon' }, icon(iconName)), el('h2', { className: 'card-title', text: title })),
      content
    );
  }

  function emptyNote(textContent) {
    return el('p', { className: 'empty-note', text: textContent });
  }

  function joined(parts) {
    return parts.map(text).filter(Boolean).join(' ');
  }

  function list(v) {
    return Array.isArray(v) ? v : [];
  }

  function coresText(info) {
    const cores = Number(info.cpu_cores) || 0;
    const threads = Number(info.cpu_threads) || 0;
    const parts = [];
    if (cores > 0) parts.push(cores + ' ' + F.plural(cores, 'rdzeń', 'rdzenie', 'rdzeni'));
    if (threads > 0) parts.push(threads + ' ' + F.plural(threads, 'wątek', 'wątki', 'wątków'));
    return parts.join(' / ');
  }

  function table(headers, rows, numericCols) {
    const numeric = new Set(numericCols || []);
    return el(
      'div',
      { className: 'table-wrap' },
      el(
        'table',
        { className: 'table' },
        el('thead', {}, el('tr', {}, headers.map(function (h, i) { return el('th', { text: h, attrs: { scope: 'col' }, className: numeric.has(i) ? 'num' : '' }); }))),
        el(
          'tbody',
          {},
          rows.map(function (cells) {
            return el(
              'tr',
              {},
              cells.map(function (c, i) {
                const t = text(c);
                return el('td', { className: (numeric.has(i) ? 'num' : '') + (t ? '' : ' muted'), text: t || '—' });
              })
            );
          })
        )
      )
    );
  }

  function hero(info) {
    const memory = list(info.memory);
    const disks = list(info.physical_disks);
    const ramTotal = memory.reduce(function (s, m) { return s + (Number(m.capacity) || 0); }, 0);
    const diskTotal = disks.reduce(function (s, d) { return s + (Number(d.size) || 0); }, 0);
    const vendor = joined([info.manufacturer, info.model]);
    const facts = [
      ['Procesor', text(info.cpu_name) || '—'],
      ['Pamięć RAM', ramTotal > 0 ? F.bytes(ramTotal) : '—'],
      ['Dyski', disks.length ? F.bytes(diskTotal) + ' · ' + disks.length + ' ' + F.plural(disks.length, 'dysk', 'dyski', 'dysków') : '—'],
      ['Grafika', list(info.gpus).map(function (g) { return text(g.name); }).filter(Boolean).join(', ') || '—'],
    ];
    return el(
      'article',
      { className: 'card hero span-all' },
      el('div', { className: 'hero-icon' }, icon('monitor')),
      el(
        'div',
        { className: 'hero-main' },
        el('div', { className: 'hero-title', text: text(info.computer) || 'Komputer' }),
        el('div', { className: 'hero-sub', text: [text(info.os_caption), vendor].filter(Boolean).join(' · ') || '—' })
      ),
      el(
        'dl',
        { className: 'hero-facts' },
        facts.map(function (f) {
          return el('div', { className: 'hero-fact' }, el('dt', { text: f[0] }), el('dd', { text: f[1], attrs: { title: f[1] } }));
        })
      )
    );
  }

  function render(info) {
    const memory = list(info.memory);
    const gpus = list(info.gpus);
    const disks = list(info.physical_disks);
    const ramTotal = memory.reduce(function (s, m) { return s + (Number(m.capacity) || 0); }, 0);

    const memoryContent = memory.length
      ? el(
          'div',
          {},
          el('p', { className: 'card-lead tabular', text: F.bytes(ramTotal) + ' w ' + memory.length + ' ' + F.plural(memory.length, 'module', 'modułach', 'modułach') }),
          table(
            ['Gniazdo', 'Producent', 'Numer części', 'Typ', 'Szybkość', 'Pojemność'],
            memory.map(function (m) {
              return [m.bank, m.manufacturer, m.part_number, m.type, Number(m.speed) > 0 ? F.mhz(Number(m.speed)) : '', F.bytes(Number(m.capacity))];
            }),
            [4, 5]
          )
        )
      : emptyNote('System nie podał informacji o modułach pamięci.');

    const diskContent = disks.length
      ? table(
          ['Model', 'Interfejs', 'Rodzaj nośnika', 'Pojemność'],
          disks.map(function (d) {
            return [d.model, d.interface, d.media_type, Number(d.size) > 0 ? F.bytes(Number(d.size)) : ''];
          }),
          [3]
        )
      : emptyNote('System nie podał informacji o dyskach.');

    const gpuContent = gpus.length
      ? el(
          'div',
          { className: 'stack' },
          gpus.map(function (g) {
            return el('div', { className: 'sub-item' }, el('div', { className: 'sub-title', text: text(g.name) || 'Karta graficzna' }), kvList([['Sterownik', g.driver_version], ['Procesor grafiki', g.video_processor]]));
          })
        )
      : emptyNote('System nie podał informacji o kartach graficznych.');

    const grid = el(
      'div',
      { className: 'grid' },
      hero(info),
      card('monitor', 'Komputer', kvList([['Nazwa', info.computer], ['Producent', info.manufacturer], ['Model', info.model], ['Typ systemu', info.system_type]])),
      card('system', 'System operacyjny', kvList([['Nazwa', info.os_caption], ['Wersja', info.os_version], ['Kompilacja', info.os_build], ['Architektura', info.os_arch]])),
      card(
        'chip',
        'Procesor',
        kvList([
          ['Model', info.cpu_name],
          ['Rdzenie / wątki', coresText(info)],
          ['Maks. taktowanie', Number(info.cpu_max_mhz) > 0 ? F.mhz(Number(info.cpu_max_mhz)) : ''],
          ['Gniazdo', info.cpu_socket],
        ])
      ),
      card('board', 'Płyta główna', kvList([['Producent', info.motherboard_manufacturer], ['Model', info.motherboard_product], ['Wersja', info.motherboard_version]])),
      card('bios', 'BIOS', kvList([['Producent', info.bios_manufacturer], ['Wersja', info.bios_version], ['Data wydania', F.isoDate(text(info.bios_date))]])),
      card('gpu', gpus.length > 1 ? 'Karty graficzne' : 'Karta graficzna', gpuContent),
      card('memory', 'Pamięć RAM', memoryContent, 'span-all'),
      card('disk', 'Dyski fizyczne', diskContent, 'span-all')
    );
    clear(body).appendChild(grid);
  }

  async function load() {
    clear(body).appendChild(loadingBlock('Odczytywanie informacji o sprzęcie… Pierwszy odczyt może potrwać kilka sekund.'));
    const envelope = await busy(refreshButton, function () { return call('get_hardware_info'); });
    if (!envelope) return;
    if (envelope.ok && envelope.data && typeof envelope.data === 'object') {
      render(envelope.data);
    } else {
      clear(body).appendChild(failureBlock(envelope.ok ? { error: 'Program zwrócił puste dane o sprzęcie.', detail: '' } : envelope, load, 'Nie udało się odczytać informacji o sprzęcie'));
    }
  }

  window.VelmoSections = window.VelmoSections || {};
  window.VelmoSections.hardware = {
    init: function (root) {
      body = root.querySelector('#hardware-body');
      refreshButton = el('button', { className: 'btn btn-secondary', attrs: { type: 'button', id: 'hardware-refresh' } }, icon('refresh'), 'Odśwież');
      refreshButton.addEventListener('click', load);
      root.querySelector('#hardware-actions').appendChild(refreshButton);
      load();
    },
  };
})();
