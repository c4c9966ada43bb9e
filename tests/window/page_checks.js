// Run inside the real window by the test hook (VELMO_TEST_SCRIPT): the body of an async function
// whose result the program prints as JSON before it quits. Every check records what it saw; the
// shell side decides what passes, so one run reports everything at once.
const result = {};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(test, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const v = test();
    if (v || Date.now() > end) return v;
    await sleep(50);
  }
}
async function bridge(request) {
  const text = await window.webkit.messageHandlers.velmo.postMessage(JSON.stringify(request));
  return { type: typeof text, envelope: JSON.parse(text) };
}

result.href = location.href;
const csp = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
result.csp = csp ? csp.getAttribute('content') : null;

// Answers arrive as JSON text whose members keep the order the program wrote them in.
const live = await bridge({ op: 'get_live_stats', args: [] });
result.live_type = live.type;
result.live_keys = Object.keys(live.envelope);
result.live_data_keys = live.envelope.ok ? Object.keys(live.envelope.data) : live.envelope;
const unknown = await bridge({ op: 'no_such_operation' });
result.unknown_keys = Object.keys(unknown.envelope);
result.unknown_error = unknown.envelope.error;

// Several quick calls at once all come back.
const many = await Promise.all(
    Array.from({ length: 8 }, () => bridge({ op: 'get_live_stats' })));
result.parallel_ok = many.every((m) => m.envelope.ok === true);

// The five sections: each nav item shows its section, and the section gets content (its
// loading placeholder gone).
const SECTIONS = ['Sprzęt', 'Obciążenie', 'Czyszczenie', 'Autostart', 'Narzędzia'];
result.sections = {};
const items = Array.from(document.querySelectorAll('nav button, nav a'));
for (const name of SECTIONS) {
  const item = items.find((el) => el.innerText.trim() === name);
  if (!item) {
    result.sections[name] = { found: false };
    continue;
  }
  item.click();
  const section = document.getElementById(item.getAttribute('aria-controls') || '') ||
      document.querySelector('section:not([hidden])');
  const shown = () => section && !section.hidden && section.getBoundingClientRect().height > 0;
  const body = () => (section.querySelector('.section-body') || section);
  const filled = await until(
      () => shown() && body().innerText.trim().length > 0 && !body().querySelector('.loading'),
      15000);
  result.sections[name] = {
    found: true,
    visible: !!shown(),
    filled: !!filled,
    text: section ? body().innerText.trim().slice(0, 80) : '',
  };
}
const first = items.find((el) => el.innerText.trim() === SECTIONS[0]);
if (first) first.click();

// Leaving the page is refused: another file, a web site, a new window.
const before = location.href;
for (const target of ['file:///etc/hostname', 'https://example.com/']) {
  location.href = target;
  await sleep(300);
}
result.stayed = location.href === before;
result.window_open = window.open('file:///etc/hostname') === null ? 'refused' : 'opened';
const link = document.createElement('a');
link.href = 'https://example.com/';
link.target = '_blank';
document.body.appendChild(link);
link.click();
link.remove();
await sleep(300);
result.stayed_after_link = location.href === before;

// The shell shrinks the window to 800x600; the minimum size keeps it at 1120x720.
await until(() => window.innerWidth === 1120 && window.innerHeight === 720, 30000);
result.final_size = [window.innerWidth, window.innerHeight];
return result;
