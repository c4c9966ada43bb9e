// Narzędzia outside Windows: a tool is refused with the Polish sentence. Obciążenie: the live
// figures are polled at a steady pace and change over time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { launch, openPage, showSection, SECTIONS } from '../lib.mjs';

const section = (id) => SECTIONS.find((s) => s.id === id);

let context;
before(async () => {
  context = await launch();
});
after(async () => {
  await context?.close();
});

test('a tool is refused outside Windows with the Polish message', async () => {
  const { page } = await openPage(context);
  await showSection(page, section('tools'));
  await page.getByRole('button', { name: /Wyczyść pamięć DNS/ }).click();
  const toast = page.locator('#toasts .toast-error', { hasText: 'Narzędzia systemowe są dostępne tylko w Windows.' });
  await toast.waitFor();
  // The diagnostic sits behind the disclosure.
  await toast.getByText('Szczegóły').click();
  assert.notEqual((await toast.locator('.detail-text').innerText()).trim(), '');
  await page.close();
});

test('live figures are polled and change over time', async () => {
  const { page, problems } = await openPage(context);
  let polls = 0;
  page.on('request', (r) => {
    if (r.url().endsWith('/api/call') && (r.postData() || '').includes('"get_live_stats"')) polls++;
  });
  await showSection(page, section('live'));
  await page.waitForFunction(() => /\d/.test(document.querySelector('.stat-cpu .stat-value')?.textContent || ''));

  // The program's figures only: the clock card is the page's own.
  const read = () =>
    page.evaluate(() =>
      ['.stat-cpu', '.stat-ram', '.stat-uptime']
        .map((s) => document.querySelector(s)?.innerText.replace(/\s+/g, ' '))
        .join(' | ')
    );
  // Load of our own so the figures have something to show even on a machine already at full
  // CPU: a gibibyte held (and touched) for a few seconds moves the memory figure.
  const burner = spawn(process.execPath, [
    '-e',
    'const b = Buffer.alloc(1 << 30, 1); const end = Date.now() + 3000; while (Date.now() < end) b[0]++;',
  ]);
  const seen = new Set();
  const started = Date.now();
  while (Date.now() - started < 6000) {
    seen.add(await read());
    await page.waitForTimeout(250);
  }
  burner.kill();
  const elapsed = (Date.now() - started) / 1000;
  assert.ok(seen.size >= 2, `the figures never changed: ${[...seen].join('\n')}`);
  // About once a second: enough to be live, not a flood.
  assert.ok(polls >= 2 && polls <= elapsed * 5 + 5, `${polls} polls in ${elapsed.toFixed(1)} s`);
  assert.deepEqual(problems, []);
  await page.close();
});
