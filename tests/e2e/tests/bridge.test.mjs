// The web host's doors as a foreign page or a rebound DNS name would meet them: only calls with
// this run's token, from this server's own origin and Host, as JSON, reach the program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { ORIGIN, TOKEN } from '../lib.mjs';

const { hostname, port } = new URL(ORIGIN);

// node:http lets a test write any Host and Origin, as a browser on another site could not.
function send({ method = 'POST', path = '/api/call', headers = {}, body = '' }) {
  return new Promise((resolve, reject) => {
    const req = request({ host: hostname, port, method, path, headers, setHost: !('Host' in headers) }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (c) => (text += c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const CALL = JSON.stringify({ op: 'get_live_stats', args: [] });
const JSON_TYPE = { 'Content-Type': 'application/json' };

test('a call with the token answers an envelope', async () => {
  const r = await send({ headers: { ...JSON_TYPE, 'X-Velmo-Token': TOKEN, Origin: ORIGIN }, body: CALL });
  assert.equal(r.status, 200);
  assert.equal(r.headers['content-type'], 'application/json; charset=utf-8');
  assert.equal(r.headers['cache-control'], 'no-store');
  const envelope = JSON.parse(r.text);
  assert.equal(envelope.ok, true);
  assert.deepEqual(Object.keys(envelope), ['ok', 'data']);
});

const REFUSED = [
  { name: 'no token', headers: { ...JSON_TYPE, Origin: ORIGIN }, status: 403 },
  { name: 'a wrong token', headers: { ...JSON_TYPE, 'X-Velmo-Token': TOKEN.replace(/.$/, (c) => (c === '0' ? '1' : '0')) }, status: 403 },
  { name: 'a foreign Origin', headers: { ...JSON_TYPE, 'X-Velmo-Token': TOKEN, Origin: 'http://evil.example' }, status: 403 },
  { name: 'Origin null', headers: { ...JSON_TYPE, 'X-Velmo-Token': TOKEN, Origin: 'null' }, status: 403 },
  { name: 'a rebound Host', headers: { ...JSON_TYPE, 'X-Velmo-Token': TOKEN, Host: `evil.example:${port}` }, status: 421 },
  { name: 'a form post', headers: { 'Content-Type': 'application/x-www-form-urlencoded', 'X-Velmo-Token': TOKEN }, status: 415 },
  { name: 'text/plain', headers: { 'Content-Type': 'text/plain', 'X-Velmo-Token': TOKEN }, status: 415 },
  { name: 'GET', method: 'GET', headers: { 'X-Velmo-Token': TOKEN }, status: 405 },
];

for (const c of REFUSED) {
  test(`the bridge refuses a call with ${c.name}`, async () => {
    const r = await send({ method: c.method, headers: c.headers, body: c.method === 'GET' ? '' : CALL });
    assert.equal(r.status, c.status, r.text);
    const envelope = JSON.parse(r.text);
    assert.equal(envelope.ok, false);
    assert.equal('data' in envelope, false);
  });
}

test('page files are refused to a foreign Host and never leave the page folder', async () => {
  const foreign = await send({ method: 'GET', path: '/', headers: { Host: `evil.example:${port}` } });
  assert.equal(foreign.status, 421);
  const page = await send({ method: 'GET', path: '/' });
  assert.equal(page.status, 200);
  assert.match(page.headers['content-security-policy'], /default-src 'self'/);
  assert.equal(page.headers['x-content-type-options'], 'nosniff');
  assert.equal(page.headers['referrer-policy'], 'no-referrer');
  for (const path of ['/../CMakeLists.txt', '/%2e%2e/CMakeLists.txt', '/sections/../../CMakeLists.txt', '/.git/config']) {
    const r = await send({ method: 'GET', path });
    assert.ok(r.status === 404 || r.status === 400, `${path}: ${r.status}`);
  }
});
