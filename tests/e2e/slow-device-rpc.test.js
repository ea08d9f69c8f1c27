// A slow device holds only the call that asked it. With every network call of the camera (which is
// also a radar here) slowed to 2 s by the device library's control line:
// - "ActiveRadarLive" (three configuration reads and an attach) and "CreateHeatMap" (an object, the
//   grid, the object's end) answer their usual result after about 2 s for each device call, while
//   another page's "GetVersion", sent 100 ms into them, answers at once;
// - the same page's on and off to the radar, sent back to back, answer in the order sent, and the
//   radar ends detached;
// - "LogoutDevice" while an enable waits answers the enable false, and nothing of it stays
//   subscribed: no attach outlives the logout, and no call is made on the ended login.
// The harness fails the test on any network call made on the component thread.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');
const { radarDevice } = require('./lib/radar');
const slow = require('./lib/slow-device');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const SLOW_MS = 2000;
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const SPAN = { beginTime: '2023-05-01 10:00:00', endTime: '2023-05-01 11:00:00', type: 0, channel: 2 };
const ATTACH = /^WIRELINK_AttachTransmitInfo .*method=radarAdaptor\.attachAlarmPointInfo/;
const DETACH = /^WIRELINK_DetachTransmitInfo .*method=radarAdaptor\.detachAlarmPointInfo/;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const device = h.deviceControl('slow-device-rpc-e2e-');
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const devicesFile = path.join(device.folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [radarDevice(shipped, { ip: DEVICE.ip })] }));
  const service = await h.startPushport(out, {
    settings: { pageFileFolders: [device.folder] },
    env: { WIRELINK_DEVICES: devicesFile, ...device.env },
  });
  const opened = [];
  const logLines = () => slow.logLines(device);
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000, callMs: 60000 });
    const other = await h.openPageSession(WebSocket, service.port, opened);
    await openOneWindow(page, VIDEO);
    let deviceId = await loginDevice(page);
    await connectLive(page, deviceId);
    await page.until(firstPictureShown(page.events), 10000, 'the first live picture');
    assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(device.folder, 'snaps') }), true);
    await slow.slowDown(device, DEVICE.ip, SLOW_MS);

    const whileTheOtherAsks = (method, params) => slow.whileTheOtherAsks(page, other, method, params);
    const heldOnlyItself = (timed, deviceCalls, what) => slow.heldOnlyItself(timed, deviceCalls, SLOW_MS, what);

    ok = await h.runChecks([
      ['"ActiveRadarLive" on answers true after its four slowed calls; another page is not held', async () => {
        const on = await whileTheOtherAsks('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: true });
        assert.strictEqual(on.result, true);
        heldOnlyItself(on, 4, 'ActiveRadarLive');
        const off = await whileTheOtherAsks('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: false });
        assert.strictEqual(off.result, true);
        heldOnlyItself(off, 1, 'its off');
      }],
      ['"CreateHeatMap" answers its picture after its three slowed calls; another page is not held', async () => {
        const made = await whileTheOtherAsks('CreateHeatMap', SPAN);
        assert.strictEqual(made.result, '20230501100000~20230501110000.bmp');
        heldOnlyItself(made, 3, 'CreateHeatMap');
      }],
      ['on and off sent back to back answer in that order, and the radar ends detached', async () => {
        const mark = logLines().length;
        const answers = [];
        const on = page.call('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: true }).then((v) => { answers.push(['on', v]); });
        const off = page.call('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: false }).then((v) => { answers.push(['off', v]); });
        await Promise.all([on, off]);
        assert.deepStrictEqual(answers.map(([name]) => name), ['on', 'off']);
        assert.strictEqual(answers[1][1], true);
        const lines = await h.pollUntil(() => {
          const now = logLines().slice(mark);
          return now.filter((line) => DETACH.test(line)).length >= now.filter((line) => ATTACH.test(line)).length ? now : undefined;
        }, 'a detach for every attach', 20000);
        assert.ok(lines.some((line) => ATTACH.test(line)), 'the enable reached the device');
      }],
      ['"LogoutDevice" while an enable waits answers it false, and nothing of it stays subscribed', async () => {
        const mark = logLines().length;
        const on = page.call('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: true });
        await h.sleep(100);
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        assert.strictEqual(await on, false);
        const lines = logLines().slice(mark);
        const logout = lines.findIndex((line) => line.startsWith('WIRELINK_Logout'));
        assert.ok(logout >= 0, 'the logout reached the device: ' + JSON.stringify(lines));
        assert.ok(!lines.slice(logout).some((line) => ATTACH.test(line)), 'an attach after the logout: ' + JSON.stringify(lines));
        deviceId = await loginDevice(page);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(device.folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
