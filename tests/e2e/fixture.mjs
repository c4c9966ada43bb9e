// The scratch world velmorastine-web runs in: every base folder the program reads or deletes
// in, with junk the cleaner should find, files beside it that must survive, Startup-folder
// entries and a seeded registry stand-in. `node fixture.mjs ROOT` builds it and prints the
// environment assignments for the server, one per line.
import { mkdirSync, writeFileSync, symlinkSync, readdirSync, lstatSync, readFileSync, readlinkSync } from 'node:fs';
import { join, dirname, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

export const XSS_NAME = '<img src=x onerror="window.__velmoXss=1">';
export const XSS_COMMAND = '<script>window.__velmoXss=2</script>';
const RUN = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
const RUN_HKLM = 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
const STARTUP = 'Microsoft/Windows/Start Menu/Programs/Startup';

// Base folders below the scratch root, as the server sees them.
export const BASES = {
  LOCALAPPDATA: 'local',
  WINDIR: 'windows',
  TMPDIR: 'temp',
  TEMP: 'temp',
  TMP: 'temp',
  APPDATA: 'roaming',
  PROGRAMDATA: 'programdata',
  HOME: 'home',
  USERPROFILE: 'home',
  XDG_DATA_HOME: 'home/.local/share',
};

// Files the cleaner must delete, by category, and files it must leave alone.
export const JUNK = {
  user_temp: ['temp/installer-1234.tmp', 'temp/logs/old.log', 'temp/logs/deeper/trace.etl'],
  windows_temp: ['windows/Temp/setup.log', 'windows/Temp/cab_42/payload.cab'],
  crash_dumps: ['local/CrashDumps/app.exe.1234.dmp', 'local/CrashDumps/game.mdmp'],
  thumbnails: ['local/Microsoft/Windows/Explorer/thumbcache_256.db', 'local/Microsoft/Windows/Explorer/iconcache_32.db'],
  edge_cache: ['local/Microsoft/Edge/User Data/Default/Cache/Cache_Data/f_000001'],
  chrome_cache: [
    'local/Google/Chrome/User Data/Default/Cache/Cache_Data/data_0',
    'local/Google/Chrome/User Data/Default/Code Cache/js/index',
    'local/Google/Chrome/User Data/Profile 1/GPUCache/data_1',
  ],
};
export const KEEP = [
  'local/CrashDumps/readme.txt',
  'local/Microsoft/Windows/Explorer/thumbcache.db',
  'local/Microsoft/Windows/Explorer/ExplorerStartupLog.etl',
  'local/Google/Chrome/User Data/Default/Bookmarks',
  'local/Google/Chrome/User Data/Guest Profile/Cache/keep_me',
  'local/Google/Chrome/User Data/Local State',
  'local/Important/thesis.docx',
  'windows/System32/drivers/etc/hosts',
  'home/Documents/notes.txt',
  'outside/precious.txt',
  `roaming/${STARTUP}/Notatki.lnk`,
  `roaming/${STARTUP}/Kopia zapasowa.lnk.velmodisabled`,
  `programdata/${STARTUP}/Wspólny terminarz.lnk`,
];
// A link in the temporary folder that points out of it: cleaning may remove the link, never
// what it points at.
export const LINK = { path: 'temp/link-to-outside', target: '../outside' };

export const REGISTRY_ITEMS = [
  { key: RUN, name: 'Aktualizator', data: 'C:\\Program Files\\Aktualizator\\upd.exe /background' },
  { key: RUN, name: XSS_NAME, data: XSS_COMMAND },
  { key: RUN_HKLM, name: 'Sterownik dźwięku', data: '"C:\\Program Files\\Audio\\tray.exe" -min' },
];

function sizeOf(rel) {
  // Distinct sizes per file, so a report that mixes up categories shows.
  let h = 0;
  for (const c of rel) h = (h * 31 + c.charCodeAt(0)) % 997;
  return 1000 + h * 13;
}

function put(root, rel) {
  const p = join(root, rel);
  mkdirSync(dirname(p), { recursive: true });
  writeFileSync(p, 'x'.repeat(sizeOf(rel)));
}

export function makeFixture(root) {
  for (const base of new Set(Object.values(BASES))) mkdirSync(join(root, base), { recursive: true });
  for (const files of Object.values(JUNK)) for (const f of files) put(root, f);
  for (const f of KEEP) put(root, f);
  symlinkSync(LINK.target, join(root, LINK.path));
  const keys = {
    [RUN]: [],
    'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce': [],
    [RUN_HKLM]: [],
    'HKLM\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run': [],
  };
  for (const item of REGISTRY_ITEMS) keys[item.key].push({ name: item.name, type: 1, data: item.data });
  writeFileSync(join(root, 'registry.json'), JSON.stringify({ administrator: true, keys }, null, 2));
}

export function junkBytes(category) {
  return JUNK[category].reduce((sum, f) => sum + sizeOf(f), 0);
}

// Every entry below the root with its kind and content, for before/after comparisons. Links are
// recorded as links and never followed.
export function snapshot(root, skip = () => false) {
  const out = new Map();
  (function walk(dir) {
    for (const name of readdirSync(dir)) {
      const p = join(dir, name);
      const rel = relative(root, p);
      if (skip(rel)) continue;
      const st = lstatSync(p);
      if (st.isSymbolicLink()) out.set(rel, 'link:' + readlinkSync(p));
      else if (st.isDirectory()) {
        out.set(rel, 'dir');
        walk(p);
      } else out.set(rel, 'file:' + st.size + ':' + readFileSync(p).toString('base64').slice(0, 64));
    }
  })(root);
  return out;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2];
  if (!root) {
    console.error('usage: node fixture.mjs ROOT');
    process.exit(2);
  }
  makeFixture(root);
  for (const [name, base] of Object.entries(BASES)) console.log(`${name}=${join(root, base)}`);
  console.log(`VELMORASTINE_REGISTRY_FILE=${join(root, 'registry.json')}`);
}
