// Shared pieces of the page tests: the browser (Debian's chromium, never a downloaded one), the
// page at the address velmorastine-web printed, and the fixture world it runs in.
import { mkdtempSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const URL_WITH_TOKEN = required('E2E_URL');
export const WORLD = required('E2E_WORLD');
export const ARTIFACTS = required('E2E_ARTIFACTS');
export const ORIGIN = new URL(URL_WITH_TOKEN).origin;
export const TOKEN = new URL(URL_WITH_TOKEN).hash.replace(/^#token=/, '');

export const SECTIONS = [
  { id: 'hardware', name: 'Sprzęt' },
  { id: 'live', name: 'Obciążenie' },
  { id: 'cleaner', name: 'Czyszczenie' },
  { id: 'startup', name: 'Autostart' },
  { id: 'tools', name: 'Narzędzia' },
];

function required(name) {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set: run the page tests through scripts/test-e2e.sh`);
  return v;
}

const FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

export async function launch() {
  const scratch = process.env.E2E_SCRATCH || process.env.TMPDIR || '/tmp';
  mkdirSync(join(scratch, 'browser'), { recursive: true });
  const profile = mkdtempSync(join(scratch, 'browser', 'profile-'));
  // A persistent context is the only way to hand chromium a user-data folder of our own.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: FLAGS,
    viewport: { width: 1440, height: 900 },
    locale: 'pl-PL',
    timezoneId: 'Europe/Warsaw',
  });
  return context;
}

// Opens the page with this run's token and waits until it has talked to the program once.
export async function openPage(context, viewport = { width: 1440, height: 900 }) {
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  const problems = [];
  page.on('pageerror', (e) => problems.push('pageerror: ' + e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console: ' + m.text());
  });
  page.on('dialog', (d) => {
    problems.push('dialog: ' + d.message());
    d.dismiss().catch(() => {});
  });
  await page.addInitScript(() => {
    window.__velmoCspViolations = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.__velmoCspViolations.push(e.violatedDirective + ' ' + e.blockedURI);
    });
  });
  await page.goto(URL_WITH_TOKEN);
  await page.locator('#conn-status[data-state="ok"]').waitFor({ timeout: 30000 });
  return { page, problems };
}

export async function showSection(page, section) {
  await page.getByRole('navigation').getByRole('button', { name: section.name }).click();
  await page.locator(`#section-${section.id}`).waitFor({ state: 'visible' });
}

export function artifact(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  return join(ARTIFACTS, name);
}

// A bridge call from outside the page, with whatever headers a test wants to try.
export async function bridge(op, args = [], headers = {}) {
  const response = await fetch(ORIGIN + '/api/call', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Velmo-Token': TOKEN, ...headers },
    body: JSON.stringify({ op, args }),
  });
  const text = await response.text();
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    body = text;
  }
  return { status: response.status, body };
}
