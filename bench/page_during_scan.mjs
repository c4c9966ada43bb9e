// Drives the page through a large background scan and samples, once a second: the page's JS heap
// (CDP Performance metrics), the round trip of the page's own status polls, a live-figures call
// made beside them, how quickly the page's main thread answers, and the server's resident memory.
// The same samples taken for a while before the scan are the reference. Writes JSON lines to
// OUT and prints a summary. Run through bench/page_during_scan.sh.
import { writeFileSync, readFileSync, mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(join(process.env.E2E_DIR, 'package.json'));
const { chromium } = require('playwright-core');

const URL_WITH_TOKEN = process.env.BENCH_URL;
const OUT = process.env.BENCH_OUT;
const SERVER_PID = process.env.BENCH_SERVER_PID;
const BASELINE_S = Number(process.env.BENCH_BASELINE_S || 15);
const AFTER_S = Number(process.env.BENCH_AFTER_S || 15);
const LIMIT_S = Number(process.env.BENCH_LIMIT_S || 1800);

function serverRssKiB() {
  try {
    const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${SERVER_PID}/status`, 'utf8'));
    return m ? Number(m[1]) : null;
  } catch {
    return null;
  }
}

const quantile = (xs, q) => {
  if (!xs.length) return null;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const round = (x) => (x == null ? null : Math.round(x * 10) / 10);

const profile = mkdtempSync(join(process.env.BENCH_SCRATCH, 'profile-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--disable-quic', '--enable-precise-memory-info'],
  viewport: { width: 1440, height: 900 },
});
const page = await context.newPage();
const cdp = await context.newCDPSession(page);
await cdp.send('Performance.enable');

// Round trips of the page's own status polls, from the browser's request timing.
const pollMs = [];
page.on('requestfinished', (r) => {
  if (!r.url().endsWith('/api/call') || !(r.postData() || '').includes('get_cleaner_scan_status')) return;
  const t = r.timing();
  if (t.responseEnd > 0) pollMs.push(t.responseEnd - Math.max(0, t.requestStart));
});

await page.goto(URL_WITH_TOKEN);
await page.locator('#conn-status[data-state="ok"]').waitFor({ timeout: 60000 });
await page.getByRole('navigation').getByRole('button', { name: 'Czyszczenie' }).click();
await page.locator('#section-cleaner').waitFor({ state: 'visible' });

const samples = [];
async function sample(phase, t0) {
  await cdp.send('HeapProfiler.collectGarbage').catch(() => {});
  const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const a = Date.now();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  const frameMs = Date.now() - a;
  const b = Date.now();
  const live = await page.evaluate(() => window.VelmoBridge.call('get_live_stats').then((e) => e.ok));
  const liveMs = Date.now() - b;
  const state = await page.evaluate(() => ({
    progress: Number(document.getElementById('scan-progress')?.getAttribute('aria-valuenow') || 0),
    dom: document.getElementsByTagName('*').length,
  }));
  const polls = pollMs.splice(0);
  const s = {
    phase,
    t: round((Date.now() - t0) / 1000),
    heap_used_mib: round(metrics.JSHeapUsedSize / 1048576),
    heap_total_mib: round(metrics.JSHeapTotalSize / 1048576),
    dom_nodes: state.dom,
    progress: state.progress,
    polls: polls.length,
    poll_ms_max: round(Math.max(0, ...polls)),
    poll_ms_median: round(quantile(polls, 0.5)),
    live_call_ms: liveMs,
    live_ok: live,
    frame_ms: frameMs,
    server_rss_mib: round((serverRssKiB() ?? NaN) / 1024),
  };
  samples.push(s);
  writeFileSync(OUT, samples.map((x) => JSON.stringify(x)).join('\n') + '\n');
  console.log(JSON.stringify(s));
  return s;
}

const t0 = Date.now();
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
for (let i = 0; i < BASELINE_S; i++) {
  await sample('before', t0);
  await wait(1000);
}
await page.getByRole('button', { name: /Skanuj/ }).click();
const scanStart = Date.now();
let finished = false;
while ((Date.now() - scanStart) / 1000 < LIMIT_S) {
  const s = await sample('scan', t0);
  if (s.progress >= 100) {
    finished = true;
    break;
  }
  await wait(1000);
}
const scanSeconds = (Date.now() - scanStart) / 1000;
for (let i = 0; i < AFTER_S; i++) {
  await sample('after', t0);
  await wait(1000);
}
const results = await page.locator('.cat-row').allInnerTexts();
await context.close();

function summary(phase) {
  const xs = samples.filter((s) => s.phase === phase);
  const pick = (k) => xs.map((s) => s[k]).filter((v) => v != null && !Number.isNaN(v));
  return {
    samples: xs.length,
    heap_used_mib_first: pick('heap_used_mib')[0],
    heap_used_mib_last: pick('heap_used_mib').at(-1),
    heap_used_mib_max: Math.max(...pick('heap_used_mib')),
    dom_nodes_max: Math.max(...pick('dom_nodes')),
    polls_per_s: round(pick('polls').reduce((a, b) => a + b, 0) / Math.max(1, xs.length)),
    poll_ms_median: quantile(pick('poll_ms_median'), 0.5),
    poll_ms_max: Math.max(0, ...pick('poll_ms_max')),
    live_call_ms_median: quantile(pick('live_call_ms'), 0.5),
    live_call_ms_max: Math.max(...pick('live_call_ms')),
    frame_ms_median: quantile(pick('frame_ms'), 0.5),
    frame_ms_max: Math.max(...pick('frame_ms')),
    server_rss_mib_first: pick('server_rss_mib')[0],
    server_rss_mib_max: Math.max(...pick('server_rss_mib')),
  };
}
const report = {
  finished,
  scan_seconds: round(scanSeconds),
  before: summary('before'),
  scan: summary('scan'),
  after: summary('after'),
  results: results.map((r) => r.replace(/\s+/g, ' ')),
};
console.log('SUMMARY ' + JSON.stringify(report, null, 2));
process.exit(finished ? 0 : 1);
