// GPS-to-camera calibration end to end: the page switches the calibration to a channel, whose live
// video plays in view 1; once it plays, its snapshot is written and given to view 0, where a pending
// point is placed by a click through POST /screen/input and reported on the 0..8191 grid of the view.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { loginDevice } = require('../../../../tests/e2e/lib/live');
const { click, GRID } = require('../../../../tests/e2e/lib/rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'calibration-gps-'));
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    const port = service.port;
    ok = await h.runChecks([
      ['the channel plays in view 1 and its snapshot is written', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: storage }), true);
        await loginDevice(page);
        assert.strictEqual(await page.call('EnableGPSvCameraCalibration', { bFlag: true }), true);
        assert.strictEqual(await page.call('SwitchGPSvCameraCalibrationChannel', { qmvChannel: 1 }), true);
        const resolution = await page.until(() => page.eventsNamed('GPSvCameraCalibrationResolution')[0], 15000,
          '"GPSvCameraCalibrationResolution"');
        assert.strictEqual(resolution.channel, 1);
        assert.ok(resolution.width > 0 && resolution.height > 0, JSON.stringify(resolution));
        const snapshot = path.join(storage, 'Calibration', 'CrabPicture.bmp');
        await page.until(() => (fs.existsSync(snapshot) ? true : undefined), 5000, 'the snapshot file');
      }],
      ['a pending point is placed by a click on the snapshot and reported on the grid', async () => {
        assert.strictEqual(await page.call('AddOneGpsvCamCalibrationPt', { channel: 1, id: 3, nType: 0, x: 0, y: 0 }), true);
        const at = [AREA.left + 40, AREA.top + 30];
        await click(port, at[0], at[1]);
        const event = await page.until(() => page.eventsNamed('GPSvCameraCalibrationData')[0], 5000, '"GPSvCameraCalibrationData"');
        assert.strictEqual(event.id, 3);
        assert.strictEqual(event.channel, 1);
        assert.strictEqual(event.sensor, 0);
        // On the grid of view 0, near its upper left corner.
        assert.ok(event.x > 0 && event.x < GRID / 4 && event.y > 0 && event.y < GRID / 4, 'the point ' + JSON.stringify(event));
      }],
      ['calibration ends', async () => {
        assert.strictEqual(await page.call('EnableGPSvCameraCalibration', { bFlag: false }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(storage, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
