// Pages of a LAN device's origin cannot take every session or the pictures: with nineteen sessions
// of http://192.168.1.77 open, a twentieth LAN session is answered 503, while a picture, the screen
// picture and a page of http://127.0.0.1 are still served.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const LAN = 'http://192.168.1.77';
const LAN_SESSIONS = 19;
const opened = [];

async function main() {
  const out = h.requireInstall([]);
  const pictures = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-slots-'));
  const picture = path.join(pictures, 'event.jpg');
  fs.writeFileSync(picture, Buffer.from('not decoded by the server'));
  const service = await h.startPushport(out, { settings: { pictureFolders: [pictures] } });
  let ok = false;
  try {
    ok = await h.runChecks([
      ['nineteen LAN sessions open, a twentieth is answered 503', async () => {
        for (let i = 0; i < LAN_SESSIONS; ++i) {
          await h.openPageSession(WebSocket, service.port, opened, { origin: LAN });
        }
        const raw = new h.RawClient(service.port);
        const { head } = await raw.handshake({ headers: 'Origin: ' + LAN + '\r\n' });
        assert.match(head, /^HTTP\/1\.1 503 /, head);
        await raw.untilClosed(3000);
      }],
      ['a picture and the screen picture are served', async () => {
        // An event picture's URL names its absolute path behind "//".
        const served = await h.httpRequest(service.port, { path: '/' + picture });
        assert.strictEqual(served.status, 200);
        assert.deepStrictEqual(served.body, fs.readFileSync(picture));
        const screen = await h.httpRequest(service.port, { path: '/screen.jpg' });
        assert.strictEqual(screen.status, 200);
      }],
      ['a page of http://127.0.0.1 takes the last session', async () => {
        const local = await h.openPageSession(WebSocket, service.port, opened, { origin: 'http://127.0.0.1:' + service.port });
        await local.call('GetVersion', {});  // answered: the page is served
        const raw = new h.RawClient(service.port);
        const { head } = await raw.handshake({ headers: 'Origin: http://127.0.0.1\r\n' });
        assert.match(head, /^HTTP\/1\.1 503 /, 'every session is taken now: ' + head);
        raw.destroy();
      }],
    ]);
  } finally {
    opened.forEach((socket) => socket.terminate());
    h.RawClient.destroyAll();
    await service.stop();
    fs.rmSync(pictures, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.log('FAIL ' + (error && error.stack ? error.stack : error)); process.exit(1); });
