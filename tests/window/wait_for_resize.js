// Keeps the window open until the test has looked at it and made it wider than it starts, then
// reports the size the page saw. Run by the test hook (VELMO_TEST_SCRIPT).
const end = Date.now() + 30000;
while (window.innerWidth <= 1440 && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
return [window.innerWidth, window.innerHeight];
