// Polish formatting of figures, sizes, times and paths. Pure functions, no DOM.
(function () {
  'use strict';

  const LOCALE = 'pl-PL';
  const UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'];
  const intFmt = new Intl.NumberFormat(LOCALE, { maximumFractionDigits: 0 });
  const oneDecimal = new Intl.NumberFormat(LOCALE, { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  const upToOneDecimal = new Intl.NumberFormat(LOCALE, { maximumFractionDigits: 1 });
  const timeFmt = new Intl.DateTimeFormat(LOCALE, { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  const shortTimeFmt = new Intl.DateTimeFormat(LOCALE, { hour: '2-digit', minute: '2-digit' });
  const longDateFmt = new Intl.DateTimeFormat(LOCALE, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  const dateFmt = new Intl.DateTimeFormat(LOCALE, { day: 'numeric', month: 'long', year: 'numeric' });
  const dateTimeFmt = new Intl.DateTimeFormat(LOCALE, { day: 'numeric', month: 'long', year: 'numeric', hour: '2-digit', minute: '2-digit' });

  function isNumber(v) {
    return typeof v === 'number' && Number.isFinite(v);
  }

  // Sizes in binary steps, as Windows shows them, with the Polish decimal comma: "1,5 GB".
  function bytes(value) {
    if (!isNumber(value) || value < 0) return '—';
    let v = value;
    let i = 0;
    while (v >= 1024 && i < UNITS.length - 1) {
      v /= 1024;
      i += 1;
    }
    if (i === 0) return intFmt.format(v) + ' B';
    return (v < 100 ? upToOneDecimal : intFmt).format(v) + ' ' + UNITS[i];
  }

  function integer(value) {
    return isNumber(value) ? intFmt.format(value) : '—';
  }

  function percent(value) {
    return isNumber(value) ? oneDecimal.format(value) + '%' : '—';
  }

  function mhz(value) {
    return isNumber(value) && value > 0 ? intFmt.format(value) + ' MHz' : '—';
  }

  function plural(n, one, few, many) {
    if (n === 1) return one;
    const tens = n % 100;
    const units = n % 10;
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return few;
    return many;
  }

  // "3 dni 4 godz.", "4 godz. 12 min", "12 min"; seconds only right after start.
  function duration(totalSeconds) {
    if (!isNumber(totalSeconds) || totalSeconds < 0) return '—';
    const s = Math.floor(totalSeconds);
    const days = Math.floor(s / 86400);
    const hours = Math.floor((s % 86400) / 3600);
    const minutes = Math.floor((s % 3600) / 60);
    if (days > 0) return days + ' ' + plural(days, 'dzień', 'dni', 'dni') + ' ' + hours + ' godz.';
    if (hours > 0) return hours + ' godz. ' + minutes + ' min';
    if (minutes > 0) return minutes + ' min';
    return s + ' s';
  }

  function clock(date) {
    return timeFmt.format(date);
  }

  function shortClock(date) {
    return shortTimeFmt.format(date);
  }

  function longDate(date) {
    return longDateFmt.format(date);
  }

  function dateTime(date) {
    return dateTimeFmt.format(date);
  }

  // "2021-03-04" -> "4 marca 2021"; anything else is shown as it came.
  function isoDate(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text || '');
    if (!m) return text || '';
    const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
    if (d.getMonth() !== Number(m[2]) - 1) return text;
    return dateFmt.format(d);
  }

  // Keeps both ends of a long path readable: "C:\Users\…\Cache\data_3".
  function middle(text, maxChars) {
    const s = String(text ?? '');
    const limit = Math.max(12, Math.floor(maxChars) || 0);
    if (s.length <= limit) return s;
    const keep = limit - 1;
    const head = Math.ceil(keep * 0.45);
    const tail = keep - head;
    return s.slice(0, head) + '…' + s.slice(s.length - tail);
  }

  // A startup command may be text, a list of texts, a number or null (a switched-off value keeps
  // its stored data as it was); all are shown as plain text.
  function command(value) {
    if (value === null || value === undefined) return '';
    if (typeof value === 'string') return value;
    if (typeof value === 'number' || typeof value === 'boolean') return String(value);
    if (Array.isArray(value)) return value.map(function (v) { return typeof v === 'string' ? v : JSON.stringify(v); }).join('\n');
    try {
      return JSON.stringify(value);
    } catch (_) {
      return String(value);
    }
  }

  window.VelmoFormat = Object.freeze({
    bytes: bytes,
    integer: integer,
    percent: percent,
    mhz: mhz,
    duration: duration,
    plural: plural,
    clock: clock,
    shortClock: shortClock,
    longDate: longDate,
    dateTime: dateTime,
    isoDate: isoDate,
    middle: middle,
    command: command,
  });
})();
