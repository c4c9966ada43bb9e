// Keeps the window open until the test has made it wider than it starts, then starts a
// background scan and returns at once, so the program quits while the scan still runs. Run by
// the test hook (VELMO_TEST_SCRIPT).
const end = Date.now() + 30000;
while (window.innerWidth <= 1440 && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
const text = await window.webkit.messageHandlers.velmo.postMessage(
    JSON.stringify({ op: 'start_cleaner_scan', args: [] }));
const scan = JSON.parse(text);
return { size: [window.innerWidth, window.innerHeight], scan_running: scan.ok && scan.data.running };
