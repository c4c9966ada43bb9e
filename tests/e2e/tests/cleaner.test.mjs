// A scan followed to 100 %, then a clean after confirmation: the report names what went, the
// junk files are really gone, and nothing else in the world was touched.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, showSection, SECTIONS, WORLD } from '../lib.mjs';
import { JUNK, KEEP, LINK, snapshot } from '../fixture.mjs';

const CATEGORY_NAMES = {
  user_temp: 'Pliki tymczasowe użytkownika',
  windows_temp: 'Tymczasowe pliki Windows',
  crash_dumps: 'Zrzuty awarii',
  thumbnails: 'Pamięć miniatur',
  edge_cache: 'Cache Microsoft Edge',
  chrome_cache: 'Cache Google Chrome',
};
// Folders whose contents a category owns: only entries strictly below them may go.
const CATEGORY_ROOTS = [
  'temp',
  'windows/Temp',
  'local/CrashDumps',
  'local/Microsoft/Windows/Explorer',
  'local/Microsoft/Edge/User Data/Default/Cache',
  'local/Google/Chrome/User Data/Default/Cache',
  'local/Google/Chrome/User Data/Default/Code Cache',
  'local/Google/Chrome/User Data/Profile 1/GPUCache',
];
const JUNK_FILES = new Set(Object.values(JUNK).flat());
// The program's own state and the startup tests' changes are not the cleaner's business.
const NOT_OURS = (rel) => rel === 'registry.json' || rel.startsWith('registry.json.') || rel.startsWith('roaming') || rel.startsWith('programdata');

let context;
let page;
let problems;
before(async () => {
  context = await launch();
  ({ page, problems } = await openPage(context));
  await showSection(page, SECTIONS.find((s) => s.id === 'cleaner'));
});
after(async () => {
  await context?.close();
});

test('a scan runs to 100 and lists every category with what it found', async () => {
  await page.getByRole('button', { name: /Skanuj/ }).click();
  const progress = page.getByRole('progressbar', { name: 'Postęp skanowania' });
  await page.waitForFunction(() => document.getElementById('scan-progress')?.getAttribute('aria-valuenow') === '100', null, {
    timeout: 60000,
  });
  assert.equal(await progress.getAttribute('aria-valuenow'), '100');
  await page.locator('.scan-phase', { hasText: 'Skanowanie zakończone' }).waitFor();

  const rows = page.locator('.cat-row');
  await rows.nth(5).waitFor();
  assert.equal(await rows.count(), 6);
  for (const [id, name] of Object.entries(CATEGORY_NAMES)) {
    const row = rows.filter({ hasText: name });
    assert.equal(await row.count(), 1, name);
    const files = Number((await row.locator('.cat-files').innerText()).replace(/\D/g, ''));
    // The temporary folder also holds the link that leads out of it; it may count as an entry.
    if (id === 'user_temp') assert.ok(files >= JUNK[id].length, `${name}: ${files}`);
    else assert.equal(files, JUNK[id].length, name);
    assert.match(await row.locator('.cat-size').innerText(), /\d/, name);
  }
});

test('cancelling the confirmation deletes nothing', async () => {
  await page.getByLabel('Zaznacz wszystkie kategorie').check();
  await page.getByRole('button', { name: 'Wyczyść wybrane' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  await dialog.getByRole('button', { name: 'Anuluj' }).click();
  await dialog.waitFor({ state: 'hidden' });
  for (const f of JUNK_FILES) assert.ok(existsSync(join(WORLD, f)), f);
});

test('a clean after confirmation reports what went, and only that went', async () => {
  const before = snapshot(WORLD, NOT_OURS);
  await page.getByRole('button', { name: 'Wyczyść wybrane' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  for (const name of Object.values(CATEGORY_NAMES)) assert.match(await dialog.innerText(), new RegExp(name));
  await dialog.getByRole('button', { name: /^Usuń/ }).click();

  const report = page.locator('.report-card');
  await report.waitFor({ timeout: 60000 });
  const figures = await report.locator('.report-figure').allInnerTexts();
  const deletedFiles = Number(figures[1].replace(/\D/g, ''));
  assert.ok(deletedFiles >= JUNK_FILES.size, `report says ${deletedFiles} files`);
  assert.equal(Number(figures[2].replace(/\D/g, '')), 0, 'no failed deletions');
  for (const name of Object.values(CATEGORY_NAMES))
    assert.equal(await report.locator('tr', { hasText: name }).count(), 1, `report row for ${name}`);
  await page.locator('#toasts .toast-success').first().waitFor();

  for (const f of JUNK_FILES) assert.equal(existsSync(join(WORLD, f)), false, `${f} is still there`);
  const afterClean = snapshot(WORLD, NOT_OURS);
  for (const [rel, what] of before) {
    const allowedToGo =
      JUNK_FILES.has(rel) || rel === LINK.path || (what === 'dir' && CATEGORY_ROOTS.some((root) => rel.startsWith(root + '/')));
    if (allowedToGo) continue;
    assert.equal(afterClean.get(rel), what, `${rel} was touched`);
  }
  for (const f of KEEP) assert.ok(existsSync(join(WORLD, f)), `${f} survived`);
  assert.deepEqual(problems, []);
});
