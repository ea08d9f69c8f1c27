// A page that logs in again, as pages do, and never starts the picture server itself: after a
// logout and a new login, and after a repeated "LoginDevice", "StartRecvFacePic" answers true and
// the gate camera's events arrive, each once, with links that answer 200; with a second device
// logged in, logging that one out leaves the first one's links working.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, devicesWithCopy, loginDevice } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 30000 });
const SECOND = Object.assign({}, DEVICE, { ip: '192.168.1.118' });

async function fetchStatus(url) {
  const parsed = new URL(url);
  const target = url.slice(url.indexOf(parsed.host) + parsed.host.length);
  return (await h.httpRequest(Number(parsed.port), { path: target })).status;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'relogin-e2e-'));
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_DEVICES: devicesWithCopy(out, folder, SECOND.ip, 'SIM0000118') } });
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    const faces = (from) => page.events.slice(from).filter((e) => e.event === 'FDPictureUrl').map((e) => JSON.parse(e.params.info).url);
    let deviceId = 0;
    ok = await h.runChecks([
      ['after a logout, a new login and a repeated login the reception starts without "StartHttpServer"', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(folder, 'live') }), true);
        deviceId = await loginDevice(page, DEVICE);
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        assert.strictEqual(await loginDevice(page, DEVICE), deviceId);
        assert.strictEqual(await loginDevice(page, DEVICE), deviceId, 'the repeated login');
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
      }],
      ['the events arrive, each once, and their links answer 200', async () => {
        const from = page.events.length;
        await page.until(() => (faces(from).length >= 2 ? true : undefined), 15000, 'two rounds of the gate camera\'s events');
        const urls = faces(from);
        assert.strictEqual(new Set(urls).size, urls.length, 'no event twice: ' + urls);
        for (const url of urls) { assert.strictEqual(await fetchStatus(url), 200, url); }
      }],
      ['logging out a second device leaves the first one\'s links working', async () => {
        const url = faces(0)[0];
        const second = await loginDevice(page, SECOND);
        assert.notStrictEqual(second, deviceId);
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: second }), true);
        assert.strictEqual(await fetchStatus(url), 200, url);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
