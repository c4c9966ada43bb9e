// Polish figures of the page (ui/format.js), checked with node's own test runner:
//   node --test tests/page/
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

function loadFormat() {
  const context = { window: {}, Intl, Date, Number, Math, String, JSON, Array, Object };
  vm.createContext(context);
  const file = path.join(__dirname, '..', '..', 'ui', 'format.js');
  vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
  return context.window.VelmoFormat;
}

const F = loadFormat();
// Polish groups thousands with a no-break space; compare with plain blanks.
const plain = (s) => s.replace(/[\u00a0\u202f]/g, ' ');

test('sizes in binary steps with a decimal comma', () => {
  const cases = [
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536 * 1024 * 1024, '1,5 GB'],
    [820 * 1024 * 1024, '820 MB'],
    [99.94 * 1024 ** 3, '99,9 GB'],
    [100.4 * 1024 ** 3, '100 GB'],
    [5e15, '4,4 PB'],
  ];
  for (const [bytes, want] of cases) assert.equal(plain(F.bytes(bytes)), want, String(bytes));
});

test('sizes that are no figures show a dash', () => {
  for (const v of [null, undefined, NaN, -1, '12', Infinity]) assert.equal(F.bytes(v), '—');
});

test('percent keeps one decimal', () => {
  assert.equal(F.percent(0), '0,0%');
  assert.equal(F.percent(99.8), '99,8%');
  assert.equal(F.percent(100), '100,0%');
  assert.equal(F.percent(null), '—');
});

test('Polish plural forms', () => {
  const form = (n) => F.plural(n, 'plik', 'pliki', 'plików');
  const cases = [[0, 'plików'], [1, 'plik'], [2, 'pliki'], [4, 'pliki'], [5, 'plików'], [12, 'plików'], [14, 'plików'],
    [22, 'pliki'], [25, 'plików'], [101, 'plików'], [104, 'pliki'], [112, 'plików']];
  for (const [n, want] of cases) assert.equal(form(n), want, String(n));
});

test('uptime in days and hours, or hours and minutes', () => {
  const cases = [
    [0, '0 s'],
    [59, '59 s'],
    [60, '1 min'],
    [4 * 3600 + 12 * 60, '4 godz. 12 min'],
    [86400 + 3600, '1 dzień 1 godz.'],
    [3 * 86400 + 4 * 3600 + 59 * 60, '3 dni 4 godz.'],
    [-5, '—'],
  ];
  for (const [s, want] of cases) assert.equal(F.duration(s), want, String(s));
});

test('long paths keep both ends', () => {
  const p = 'C:\\Users\\Jan\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Cache\\Cache_Data\\f_000123';
  const short = F.middle(p, 40);
  assert.equal(short.length, 40);
  assert.ok(short.startsWith('C:\\Users'));
  assert.ok(short.endsWith('f_000123'));
  assert.ok(short.includes('…'));
  assert.equal(F.middle('C:\\short', 40), 'C:\\short');
});

test('BIOS date in Polish, anything else as it came', () => {
  assert.equal(F.isoDate('2023-06-12'), '12 czerwca 2023');
  assert.equal(F.isoDate('2023-02-30'), '2023-02-30');
  assert.equal(F.isoDate('06/12/2023'), '06/12/2023');
  assert.equal(F.isoDate(''), '');
});

test('startup commands of every stored shape become text', () => {
  assert.equal(F.command('C:\\a.exe /x'), 'C:\\a.exe /x');
  assert.equal(F.command(['a', 'b']), 'a\nb');
  assert.equal(F.command(42), '42');
  assert.equal(F.command(null), '');
  assert.equal(F.command({ k: 1 }), '{"k":1}');
});
