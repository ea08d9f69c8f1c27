// A camera that drops off the network and comes back, as a page lives through it: live video in
// windows 0 and 1 and the event reception of the simulated gate camera run; the device drops (a
// line in the device library's control file) while its camera turns left: the page hears
// "DeviceConnectionChanged" false, both windows report state 0 and "ConnectRealVideo" answers -4; the
// device comes back: the page hears "DeviceConnectionChanged" true, the turn's stop is the first PTZ
// call the device gets, the events arrive again, each once, and live video plays again.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, loginDevice } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 30000 });
const live = (deviceId, nodeIndex, channel) => ({ deviceID: deviceId, nodeIndex, viewIndex: 0, channel, stream: 1, protocol: 0 });
const stateOf = (page, nodeIndex, state, from) => page.events.slice(from).find(
  (e) => e.event === 'RealTimeVideoStateChanged' && e.params.nodeIndex === nodeIndex && e.params.state === state);

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/devices.json']);
  const device = h.deviceControl('reconnect-e2e-');
  const folder = device.folder;
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: device.env });
  const tellDevice = device.tell;
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    let deviceId = 0;
    let dropAt = 0;
    let restoreAt = 0;
    ok = await h.runChecks([
      ['windows 0 and 1 play the device and its events arrive', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        assert.ok(await page.call('StartHttpServer', {}) > 0);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(folder, 'live') }), true);
        deviceId = await loginDevice(page, DEVICE);
        assert.ok(await page.call('ConnectRealVideo', live(deviceId, 0, 0)) > 0);
        assert.ok(await page.call('ConnectRealVideo', live(deviceId, 1, 1)) > 0);
        await page.until(() => stateOf(page, 0, 1, 0) && stateOf(page, 1, 1, 0), 10000, 'both windows\' first pictures');
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
        await page.event('FDPictureUrl', () => true, 10000);
        assert.strictEqual(await page.call('MoveLeft', { levelSpeed: 4, flag: true }), true, 'the camera of window 0 turns');
      }],
      ['the device drops: the page is told and both windows close', async () => {
        dropAt = page.events.length;
        tellDevice('drop ' + DEVICE.ip);
        const change = await page.until(() => page.events.slice(dropAt).find((e) => e.event === 'DeviceConnectionChanged'), 5000, 'the loss');
        assert.deepStrictEqual(change.params, { deviceID: deviceId, connected: false });
        await page.until(() => stateOf(page, 0, 0, dropAt) && stateOf(page, 1, 0, dropAt), 5000, 'both windows\' state 0');
        assert.strictEqual(await page.call('ConnectRealVideo', live(deviceId, 0, 0)), -4, 'no video while the device is away');
      }],
      ['the device comes back: the page is told, the events resume once each and live video plays again', async () => {
        restoreAt = page.events.length;
        tellDevice('restore ' + DEVICE.ip);
        const change = await page.until(() => page.events.slice(restoreAt).find((e) => e.event === 'DeviceConnectionChanged'), 5000, 'the return');
        assert.deepStrictEqual(change.params, { deviceID: deviceId, connected: true });
        const back = page.events.indexOf(change);
        const facesSince = () => page.events.slice(back).filter((e) => e.event === 'FDPictureUrl');
        await page.until(() => (facesSince().length > 0 ? true : undefined), 5000, 'an event after the return');
        await h.sleep(1000);
        assert.strictEqual(facesSince().length, 1, 'each event once: ' + JSON.stringify(facesSince()));
        assert.ok(await page.call('ConnectRealVideo', live(deviceId, 0, 0)) > 0);
        await page.until(() => stateOf(page, 0, 1, back), 10000, 'window 0 plays again');
        const log = device.logged();
        const since = log.slice(log.lastIndexOf('control restore ip=192.168.1.108 port=0'));
        const firstPtz = since.split('\n').find((line) => line.startsWith('WIRELINK_QVPTZControlEx'));
        assert.match(firstPtz || '', /channel=0 command=2 .*stop=1$/, 'the first PTZ call after the return: ' + firstPtz);
      }],
      ['lines the device library does not know are logged and ignored', async () => {
        tellDevice('reboot ' + DEVICE.ip);
        await h.sleep(400);
        assert.match(device.logged(), /control line ignored: reboot 192\.168\.1\.108/);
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
