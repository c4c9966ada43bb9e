// Autostart: items switched off and on again through the page (the registry stand-in and the
// Startup folder change on disk and come back), and a hostile item name shown as plain text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, showSection, SECTIONS, WORLD } from '../lib.mjs';
import { XSS_NAME, XSS_COMMAND } from '../fixture.mjs';

const STARTUP_DIR = join(WORLD, 'roaming/Microsoft/Windows/Start Menu/Programs/Startup');

function runValues() {
  const doc = JSON.parse(readFileSync(join(WORLD, 'registry.json'), 'utf8'));
  return doc.keys['HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run'];
}

let context;
let page;
let problems;
before(async () => {
  context = await launch();
  ({ page, problems } = await openPage(context));
  await showSection(page, SECTIONS.find((s) => s.id === 'startup'));
  await page.locator('.startup-item').first().waitFor();
});
after(async () => {
  await context?.close();
});

async function flip(name, from, to) {
  const item = page.locator('.startup-item', { has: page.locator('.item-name', { hasText: name }) });
  const label = (on) => (on ? 'Wyłącz z autostartu: ' : 'Włącz w autostarcie: ') + name;
  await item.getByRole('switch', { name: label(from) }).click();
  // The list reloads after a switch; the item comes back in its new state.
  await item.getByRole('switch', { name: label(to) }).waitFor();
  assert.equal(await item.getByRole('switch').getAttribute('aria-checked'), String(to));
  assert.equal(await item.evaluate((n) => n.classList.contains('is-off')), !to);
}

test('a registry item is switched off and on again', async () => {
  const original = runValues().find((v) => v.name === 'Aktualizator');
  assert.ok(original);
  await flip('Aktualizator', true, false);
  assert.equal(runValues().find((v) => v.name === 'Aktualizator'), undefined, 'value deleted from the Run key');
  const toast = page.locator('#toasts .toast-success').last();
  await toast.waitFor();
  assert.notEqual((await toast.locator('.toast-text').innerText()).trim(), '');
  assert.ok(existsSync(join(WORLD, 'roaming/Velmorastine/startup_backup.json')), 'backup written');

  await flip('Aktualizator', false, true);
  assert.deepEqual(runValues().find((v) => v.name === 'Aktualizator'), original, 'value written back unchanged');
});

test('a Startup-folder item is switched off and on again', async () => {
  await flip('Notatki.lnk', true, false);
  assert.ok(existsSync(join(STARTUP_DIR, 'Notatki.lnk.velmodisabled')));
  assert.ok(!existsSync(join(STARTUP_DIR, 'Notatki.lnk')));
  await flip('Notatki.lnk', false, true);
  assert.ok(existsSync(join(STARTUP_DIR, 'Notatki.lnk')));
  assert.ok(!existsSync(join(STARTUP_DIR, 'Notatki.lnk.velmodisabled')));
});

test('an item named like markup is shown as text and runs nothing', async () => {
  const name = page.locator('.startup-item .item-name', { hasText: 'onerror' });
  assert.equal(await name.count(), 1);
  assert.equal(await name.innerText(), XSS_NAME);
  const item = page.locator('.startup-item', { has: page.locator('.item-name', { hasText: 'onerror' }) });
  assert.equal(await item.locator('.item-command').innerText(), XSS_COMMAND);
  const injected = await page.evaluate(() => ({
    images: document.querySelectorAll('#section-startup img').length,
    scripts: [...document.querySelectorAll('script')].filter((s) => !s.src).length,
    flag: window.__velmoXss ?? null,
    violations: window.__velmoCspViolations,
  }));
  assert.deepEqual(injected, { images: 0, scripts: 0, flag: null, violations: [] });
  // The filter box takes the same text as text.
  await page.getByRole('searchbox', { name: 'Filtruj elementy autostartu' }).fill('<img');
  await page.locator('.startup-item').first().waitFor();
  assert.equal(await page.locator('.startup-item').count(), 1);
  assert.equal(await page.evaluate(() => window.__velmoXss ?? null), null);
  await page.getByRole('searchbox', { name: 'Filtruj elementy autostartu' }).fill('');
  assert.deepEqual(problems, []);
});
