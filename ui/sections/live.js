// Obciążenie: CPU and memory now and over the last five minutes, uptime, clock and disk usage.
// Polls about once a second while the section is on screen; each call waits for the previous
// one, so a slow answer never piles calls up, and the history keeps a fixed window.
(function () {
  'use strict';

  const { el, clear, icon, failureBlock } = window.VelmoUI;
  const F = window.VelmoFormat;
  const call = window.VelmoBridge.call;

  const POLL_MS = 1000;
  const RETRY_MS = 3000;
  const WINDOW_S = 300;
  const MAX_POINTS = WINDOW_S + 60;
  const GAP_S = 4;

  const CPU_COLOR = '#5aa2ff';
  const RAM_COLOR = '#b48cff';

  let root = null;
  let active = false;
  let timer = 0;
  let clockTimer = 0;
  let generation = 0;
  let bootTime = null;
  let chart = null;
  let resizeObserver = null;

  // Columns for the chart: time (s), CPU %, memory %.
  const xs = [];
  const cpu = [];
  const ram = [];

  const refs = {};

  function stat(key, iconName, label) {
    const big = el('div', { className: 'stat-value tabular', text: '—' });
    const sub = el('div', { className: 'stat-sub tabular', text: '' });
    const bar = el('div', { className: 'meter-fill' });
    const meter = el('div', { className: 'meter', attrs: { role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100', 'aria-label': label } }, bar);
    refs[key] = { big: big, sub: sub, bar: bar, meter: meter };
    return el(
      'article',
      { className: 'card stat stat-' + key },
      el('header', { className: 'card-head' }, el('span', { className: 'card-icon' }, icon(iconName)), el('h2', { className: 'card-title', text: label })),
      big,
      key === 'cpu' || key === 'ram' ? meter : null,
      sub
    );
  }

  function build() {
    const statusDot = el('span', { className: 'live-pill', attrs: { role: 'status' } }, el('span', { className: 'live-dot', attrs: { 'aria-hidden': 'true' } }), el('span', { text: 'Na żywo' }));
    refs.pill = statusDot;
    root.querySelector('#live-actions').appendChild(statusDot);

    refs.banner = el('div', { className: 'span-all banner-slot' });

    refs.legendTime = el('span', { className: 'legend-time tabular muted' });
    refs.legendCpu = el('span', { className: 'legend-value tabular' });
    refs.legendRam = el('span', { className: 'legend-value tabular' });
    const legend = el(
      'div',
      { className: 'chart-legend' },
      refs.legendTime,
      el('span', { className: 'legend-item' }, el('span', { className: 'legend-swatch swatch-cpu', attrs: { 'aria-hidden': 'true' } }), 'Procesor', refs.legendCpu),
      el('span', { className: 'legend-item' }, el('span', { className: 'legend-swatch swatch-ram', attrs: { 'aria-hidden': 'true' } }), 'Pamięć', refs.legendRam)
    );
    refs.chartBox = el('div', { className: 'chart-box', attrs: { role: 'img', 'aria-label': 'Wykres użycia procesora i pamięci w ostatnich 5 minutach' } });
    const chartCard = el(
      'article',
      { className: 'card span-all' },
      el('header', { className: 'card-head' }, el('span', { className: 'card-icon' }, icon('activity')), el('h2', { className: 'card-title', text: 'Historia — ostatnie 5 minut' }), legend),
      refs.chartBox
    );

    refs.disks = el('div', { className: 'disk-list' });
    const diskCard = el(
      'article',
      { className: 'card span-all' },
      el('header', { className: 'card-head' }, el('span', { className: 'card-icon' }, icon('disk')), el('h2', { className: 'card-title', text: 'Dyski' })),
      refs.disks
    );

    const grid = el(
      'div',
      { className: 'grid grid-stats' },
      refs.banner,
      stat('cpu', 'chip', 'Procesor'),
      stat('ram', 'memory', 'Pamięć'),
      stat('uptime', 'power', 'Czas pracy'),
      stat('clock', 'clock', 'Zegar'),
      chartCard,
      diskCard
    );
    clear(root.querySelector('#live-body')).appendChild(grid);
  }

  function setMeter(ref, pct) {
    const p = Math.max(0, Math.min(100, Number(pct) || 0));
    ref.bar.style.width = p + '%';
    ref.meter.setAttribute('aria-valuenow', p.toFixed(1));
    ref.meter.setAttribute('aria-valuetext', F.percent(p));
    ref.meter.classList.toggle('is-warn', p >= 80 && p < 92);
    ref.meter.classList.toggle('is-danger', p >= 92);
  }

  function tickClock() {
    const now = new Date();
    refs.clock.big.textContent = F.clock(now);
    refs.clock.sub.textContent = F.longDate(now).replace(', ', ',\n');
    if (bootTime !== null) {
      refs.uptime.big.textContent = F.duration(now.getTime() / 1000 - bootTime);
      refs.uptime.sub.textContent = 'Start systemu\n' + F.dateTime(new Date(bootTime * 1000));
    }
  }

  function renderDisks(disks) {
    const list = Array.isArray(disks) ? disks : [];
    clear(refs.disks);
    if (!list.length) {
      refs.disks.appendChild(el('p', { className: 'empty-note', text: 'Brak dysków do pokazania.' }));
      return;
    }
    for (const d of list) {
      const total = Number(d.total) || 0;
      const used = Number(d.used) || 0;
      const free = Number(d.free) || 0;
      const pct = Number(d.percent) || 0;
      const mount = String(d.mount ?? '');
      const device = String(d.device ?? '');
      const fill = el('div', { className: 'meter-fill' });
      const meter = el('div', { className: 'meter', attrs: { role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100', 'aria-label': 'Zajętość ' + mount } }, fill);
      setMeter({ bar: fill, meter: meter }, pct);
      refs.disks.appendChild(
        el(
          'div',
          { className: 'disk-row' },
          el(
            'div',
            { className: 'disk-name' },
            el('span', { className: 'disk-mount', text: mount, attrs: { title: mount } }),
            el('span', { className: 'disk-meta', text: [device !== mount ? device : '', String(d.fstype ?? '')].filter(Boolean).join(' · '), attrs: { title: device } })
          ),
          meter,
          el('div', { className: 'disk-figures tabular' }, el('span', { className: 'disk-pct', text: F.percent(pct) }), el('span', { className: 'muted', text: F.bytes(free) + ' wolne z ' + F.bytes(total) }), el('span', { className: 'sr-only', text: ', zajęte ' + F.bytes(used) }))
        )
      );
    }
  }

  function cpuPeak() {
    let peak = null;
    for (const v of cpu) if (v !== null && (peak === null || v > peak)) peak = v;
    return peak;
  }

  function pushPoint(stats) {
    const t = Date.now() / 1000;
    if (xs.length && t - xs[xs.length - 1] > GAP_S) {
      // A pause (section hidden, failed calls) shows as a break in the line, not a false ramp.
      xs.push(xs[xs.length - 1] + 1);
      cpu.push(null);
      ram.push(null);
    }
    xs.push(t);
    cpu.push(Number(stats.cpu_percent) || 0);
    ram.push(Number(stats.ram_percent) || 0);
    while (xs.length > MAX_POINTS || (xs.length && xs[0] < t - WINDOW_S - 5)) {
      xs.shift();
      cpu.shift();
      ram.shift();
    }
    if (chart) chart.setData([xs, cpu, ram]);
    updateLegend(null);
  }

  // The legend shows the newest figures, or those under the pointer while it is over the chart.
  function updateLegend(idx) {
    let i = idx;
    if (i === null || i === undefined || i < 0 || i >= xs.length) {
      i = xs.length - 1;
      refs.legendTime.textContent = '';
    } else {
      refs.legendTime.textContent = F.clock(new Date(xs[i] * 1000));
    }
    refs.legendCpu.textContent = i >= 0 && cpu[i] !== null ? F.percent(cpu[i]) : '—';
    refs.legendRam.textContent = i >= 0 && ram[i] !== null ? F.percent(ram[i]) : '—';
  }

  function render(stats) {
    pushPoint(stats);
    refs.cpu.big.textContent = F.percent(Number(stats.cpu_percent));
    setMeter(refs.cpu, stats.cpu_percent);
    refs.cpu.sub.textContent = (Number(stats.cpu_current_mhz) > 0 ? 'Taktowanie ' + F.mhz(Number(stats.cpu_current_mhz)) : 'Taktowanie niedostępne') + '\n' + (cpuPeak() !== null ? 'Maks. (5 min): ' + F.percent(cpuPeak()) : '');
    refs.ram.big.textContent = F.percent(Number(stats.ram_percent));
    setMeter(refs.ram, stats.ram_percent);
    refs.ram.sub.textContent = 'Zajęte ' + F.bytes(Number(stats.ram_used)) + ' z ' + F.bytes(Number(stats.ram_total)) + '\nDostępne ' + F.bytes(Number(stats.ram_free));
    bootTime = Number.isFinite(Number(stats.boot_time)) ? Number(stats.boot_time) : null;
    renderDisks(stats.disks);
    tickClock();
  }

  // Dots only while the line is too short to be seen (the first seconds after a start or gap).
  function fewPoints(u, seriesIdx, i0, i1) {
    return i1 - i0 < 4;
  }

  function makeChart() {
    if (chart || typeof window.uPlot !== 'function') return;
    const axisFont = '12px system-ui, "Segoe UI", sans-serif';
    const grid = { stroke: 'rgba(255,255,255,0.06)', width: 1 };
    const ticks = { stroke: 'rgba(255,255,255,0.10)', width: 1, size: 4 };
    const opts = {
      width: Math.max(300, refs.chartBox.clientWidth),
      height: 240,
      legend: { show: false },
      // Room on the right for the newest time label, none wasted below the axis.
      padding: [16, 32, 8, 0],
      hooks: {
        setCursor: [
          function (u) {
            updateLegend(u.cursor.idx);
          },
        ],
      },
      cursor: { drag: { x: false, y: false }, points: { size: 6 } },
      scales: {
        x: {
          time: true,
          range: function () {
            const now = Date.now() / 1000;
            return [now - WINDOW_S, now];
          },
        },
        y: { range: [0, 100] },
      },
      series: [
        {},
        { label: 'Procesor', stroke: CPU_COLOR, width: 2, fill: 'rgba(90,162,255,0.10)', points: { size: 5, show: fewPoints } },
        { label: 'Pamięć', stroke: RAM_COLOR, width: 2, points: { size: 5, show: fewPoints } },
      ],
      axes: [
        {
          stroke: '#9aa4b2',
          font: axisFont,
          grid: grid,
          ticks: ticks,
          size: 30,
          space: 80,
          values: function (u, splits, axisIdx, space, incr) {
            return splits.map(function (v) { return incr < 60 ? F.clock(new Date(v * 1000)) : F.shortClock(new Date(v * 1000)); });
          },
        },
        {
          stroke: '#9aa4b2',
          font: axisFont,
          grid: grid,
          ticks: ticks,
          size: 52,
          splits: function () { return [0, 25, 50, 75, 100]; },
          values: function (u, splits) { return splits.map(function (v) { return v + '%'; }); },
        },
      ],
    };
    chart = new window.uPlot(opts, [xs, cpu, ram], refs.chartBox);
    if (typeof ResizeObserver === 'function') {
      resizeObserver = new ResizeObserver(function () {
        const w = refs.chartBox.clientWidth;
        if (chart && w > 0 && Math.abs(w - chart.width) > 1) chart.setSize({ width: w, height: 240 });
      });
      resizeObserver.observe(refs.chartBox);
    }
  }

  function showFailure(envelope) {
    refs.pill.classList.add('is-off');
    refs.pill.lastChild.textContent = 'Brak odczytu';
    if (refs.banner.firstChild) {
      // Keep the open "Szczegóły" of the banner already shown; only refresh its texts.
      return;
    }
    refs.banner.appendChild(failureBlock(envelope, null, 'Nie udało się odczytać bieżącego obciążenia'));
  }

  function clearFailure() {
    refs.pill.classList.remove('is-off');
    refs.pill.lastChild.textContent = 'Na żywo';
    clear(refs.banner);
  }

  async function poll(gen) {
    const started = Date.now();
    const envelope = await call('get_live_stats');
    if (gen !== generation || !active) return;
    let delay = POLL_MS;
    if (envelope.ok && envelope.data && typeof envelope.data === 'object') {
      clearFailure();
      render(envelope.data);
    } else {
      showFailure(envelope.ok ? { error: 'Program zwrócił puste dane.', detail: '' } : envelope);
      delay = RETRY_MS;
    }
    timer = window.setTimeout(function () { poll(gen); }, Math.max(100, delay - (Date.now() - started)));
  }

  function start() {
    if (active) return;
    active = true;
    generation += 1;
    tickClock();
    clockTimer = window.setInterval(tickClock, 1000);
    makeChart();
    poll(generation);
  }

  function stop() {
    active = false;
    generation += 1;
    window.clearTimeout(timer);
    window.clearInterval(clockTimer);
  }

  window.VelmoSections = window.VelmoSections || {};
  window.VelmoSections.live = {
    init: function (node) {
      root = node;
      build();
    },
    show: start,
    hide: stop,
  };
})();
