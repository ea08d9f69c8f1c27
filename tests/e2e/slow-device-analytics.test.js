// A slow device holds only the analytics call that asked it. With every network call of the camera
// (which is also a radar here) slowed to 2 s by the device library's control line:
// - "CreateAIHeatMap" (the statistics object, its subscription and the data request) answers 0 after
//   about 2 s for each device call, while another page's "GetVersion", sent 100 ms into it, answers
//   at once;
// - "LogoutDevice" while a "CreateAIHeatMap" waits answers it -1, and nothing of it stays subscribed:
//   no attach after the logout, no call on the ended login;
// - "EnableCRadarHeatMap" answers at once while its attach waits on the device's worker; on and off
//   sent back to back end detached.
// The harness fails the test on a network call made on the component thread.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');
const { radarDevice } = require('./lib/radar');
const slow = require('./lib/slow-device');

const { whileTheOtherAsks, heldOnlyItself } = slow;

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const SLOW_MS = 2000;
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const AI_MAP = { type: 'HumanStatistics', ptzID: 0, channel: 2, beginTime: '2023-05-01 10:00:00',
                 endTime: '2023-05-01 11:00:00' };
const STAT_ATTACH = /^WIRELINK_AttachTransmitInfo .*method=videoStatServer\.attachHeatMapProc/;
const STAT_DETACH = /^WIRELINK_DetachTransmitInfo .*method=videoStatServer\.detachHeatMapProc/;
const OUTLINE_ATTACH = /^WIRELINK_AttachTransmitInfo .*method=radarAdaptor\.attachCalibrateResult/;
const OUTLINE_DETACH = /^WIRELINK_DetachTransmitInfo .*method=radarAdaptor\.detachCalibrateResult/;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const device = h.deviceControl('slow-device-analytics-e2e-');
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const devicesFile = path.join(device.folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [radarDevice(shipped, { ip: DEVICE.ip })] }));
  const service = await h.startPushport(out, {
    settings: { pageFileFolders: [device.folder] },
    env: { WIRELINK_DEVICES: devicesFile, ...device.env },
  });
  const opened = [];
  const logLines = () => slow.logLines(device);
  // Every attach the lines made since `mark` detached again, or the log lines when so.
  const allDetached = (mark, attach, detach) => h.pollUntil(() => {
    const now = logLines().slice(mark);
    return now.filter((line) => detach.test(line)).length >= now.filter((line) => attach.test(line)).length ? now : undefined;
  }, 'a detach for every attach', 20000);
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000, callMs: 60000 });
    const other = await h.openPageSession(WebSocket, service.port, opened);
    await openOneWindow(page, VIDEO);
    let deviceId = await loginDevice(page);
    await connectLive(page, deviceId);
    await page.until(firstPictureShown(page.events), 10000, 'the first live picture');
    fs.mkdirSync(path.join(device.folder, 'snaps'));
    assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(device.folder, 'snaps') }), true);
    await slow.slowDown(device, DEVICE.ip, SLOW_MS);

    ok = await h.runChecks([
      ['"CreateAIHeatMap" answers 0 after its three slowed calls; another page is not held', async () => {
        const made = await whileTheOtherAsks(page, other, 'CreateAIHeatMap', AI_MAP);
        assert.strictEqual(made.result, 0);
        heldOnlyItself(made, 3, SLOW_MS, 'CreateAIHeatMap');
      }],
      ['"LogoutDevice" while a "CreateAIHeatMap" waits answers it -1, and nothing of it stays subscribed', async () => {
        const mark = logLines().length;
        const made = page.call('CreateAIHeatMap', AI_MAP);
        await h.sleep(100);
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        assert.strictEqual(await made, -1);
        const lines = logLines().slice(mark);
        const logout = lines.findIndex((line) => line.startsWith('WIRELINK_Logout'));
        assert.ok(logout >= 0, 'the logout reached the device: ' + JSON.stringify(lines));
        assert.ok(!lines.slice(logout).some((line) => STAT_ATTACH.test(line)), 'an attach after the logout: ' + JSON.stringify(lines));
        // The first map's subscription was left before the logout, on its login.
        assert.ok(lines.slice(0, logout).some((line) => STAT_DETACH.test(line)), 'the first map left: ' + JSON.stringify(lines));
        deviceId = await loginDevice(page);
        await connectLive(page, deviceId);
      }],
      ['"EnableCRadarHeatMap" answers at once while its attach waits; on and off back to back end detached', async () => {
        const mark = logLines().length;
        const on = await whileTheOtherAsks(page, other, 'EnableCRadarHeatMap', { nodeIndex: 0, enable: true });
        assert.strictEqual(on.result, true);
        assert.ok(on.callMs < SLOW_MS, 'the switch waited for the attach: ' + on.callMs + ' ms');
        assert.strictEqual(await page.call('EnableCRadarHeatMap', { nodeIndex: 0, enable: false }), true);
        const lines = await allDetached(mark, OUTLINE_ATTACH, OUTLINE_DETACH);
        assert.ok(lines.some((line) => OUTLINE_ATTACH.test(line)), 'the enable reached the device: ' + JSON.stringify(lines));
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
