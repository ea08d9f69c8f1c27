// A logout ends only its own device's events, through the launcher: with two cameras received, a
// logout of the first leaves the second's face events coming, and none of the first's after it.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, devicesWithCopy, loginDevice } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SECOND = Object.assign({}, DEVICE, { ip: '192.168.1.118' });

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'events-two-devices-e2e-'));
  // The gate camera, sending its events every second, and its copy at SECOND's address.
  const devices = devicesWithCopy(out, folder, SECOND.ip, 'SIM0000118', (gate) => { gate.snapEventsEvery.seconds = 1; });
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_DEVICES: devices } });
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket, { callMs: 30000 });
    // The channels of the face detections heard from the event `from` on.
    const faceChannels = (from) => page.events.slice(from).filter((e) => e.event === 'FDPictureUrl')
      .map((e) => JSON.parse(e.params.info).channel);
    const heardOf = (from, channel, count) => faceChannels(from).filter((c) => c === channel).length >= count || undefined;
    const receive = async (channel) => assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: channel }), true, 'channel ' + channel);
    assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
    assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
    await page.call('NoticeInitializedSignal', {});
    assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(folder, 'live') }), true);
    ok = await h.runChecks([
      ['two cameras received: a logout of the first leaves the second\'s events coming', async () => {
        const first = await loginDevice(page, DEVICE);
        await receive(0);
        await loginDevice(page, SECOND);
        await receive(3);
        const started = page.events.length;
        await h.pollUntil(() => (heardOf(started, 0, 1) && heardOf(started, 3, 1)) || undefined, 'events of both cameras');
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: first }), true);
        const loggedOut = page.events.length;
        await h.pollUntil(() => heardOf(loggedOut, 3, 3), 'three rounds of the second camera after the logout');
        assert.deepStrictEqual([...new Set(faceChannels(loggedOut))], [3], 'only the second camera after the logout');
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
