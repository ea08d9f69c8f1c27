// GPS-to-camera calibration end to end: the page switches the calibration to a channel, whose live
// video plays in view 1; once it plays, its snapshot is written and shown over view 0 (the screen
// shows the file's picture, its moving bar where the file has it), where a pending point is placed
// by a click on the bar through POST /screen/input and reported on the 0..8191 grid of the view.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { loginDevice } = require('../../../../tests/e2e/lib/live');
const { click, GRID, toGrid, assertGridNear } = require('../../../../tests/e2e/lib/rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
// View 0 takes the left half of the area in the two-view layout.
const VIEW0 = { left: AREA.left, top: AREA.top, width: AREA.width / 2, height: AREA.height };
// The moving bar the simulated device paints into every picture.
const isBar = ([r, g, b]) => r > 200 && g > 150 && b < 110;

// A 24-bit BMP file: { width, height, pixel(x, y) -> [r, g, b] } (rows bottom-up, padded to 4 bytes).
function readBmp(file) {
  const bytes = fs.readFileSync(file);
  assert.strictEqual(bytes.toString('latin1', 0, 2), 'BM', 'not a BMP file');
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const height = Math.abs(bytes.readInt32LE(22));
  assert.strictEqual(bytes.readUInt16LE(28), 24, 'a 24-bit BMP');
  const stride = Math.ceil(width * 3 / 4) * 4;
  const bottomUp = bytes.readInt32LE(22) > 0;
  return { width, height, pixel: (x, y) => {
    const i = offset + (bottomUp ? height - 1 - y : y) * stride + x * 3;
    return [bytes[i + 2], bytes[i + 1], bytes[i]];
  } };
}

// The box of the points of (width, height) that `test` passes, stepping by `step`; null when none.
function boxOf(width, height, pixel, test, step = 1) {
  let left = Infinity; let top = Infinity; let right = -1; let bottom = -1;
  for (let y = 0; y < height; y += step) {
    for (let x = 0; x < width; x += step) {
      if (test(pixel(x, y))) { left = Math.min(left, x); top = Math.min(top, y); right = Math.max(right, x); bottom = Math.max(bottom, y); }
    }
  }
  return right < 0 ? null : { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// Where the snapshot lies on the screen: the rows and columns of view 0 that mostly show its
// background colour (its text and bar aside).
function pictureOnScreen(screen, background) {
  const shows = (x, y) => h.nearColour(screen.pixel(VIEW0.left + x, VIEW0.top + y), background, 30);
  const rows = [];
  for (let y = 0; y < VIEW0.height; ++y) {
    let n = 0;
    for (let x = 0; x < VIEW0.width; x += 2) { if (shows(x, y)) { ++n; } }
    if (n > VIEW0.width / 4) { rows.push(y); }
  }
  const columns = [];
  for (let x = 0; x < VIEW0.width; ++x) {
    let n = 0;
    for (let y = 0; y < VIEW0.height; y += 2) { if (shows(x, y)) { ++n; } }
    if (n > VIEW0.height / 4) { columns.push(x); }
  }
  if (rows.length === 0 || columns.length === 0) { return null; }
  return { left: VIEW0.left + columns[0], top: VIEW0.top + rows[0], width: columns[columns.length - 1] - columns[0] + 1,
           height: rows[rows.length - 1] - rows[0] + 1 };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'calibration-gps-'));
  const service = await h.startPushport(out, { settings: { pageFileFolders: [storage] } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    const port = service.port;
    let snapshot = null;
    let onScreen = null;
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
        const file = path.join(storage, 'Calibration', 'CrabPicture.bmp');
        await page.until(() => (fs.existsSync(file) && fs.statSync(file).size > 54 ? true : undefined), 5000, 'the snapshot file');
        snapshot = readBmp(file);
        assert.strictEqual(snapshot.width, resolution.width, 'the snapshot has the reported resolution');
        assert.strictEqual(snapshot.height, resolution.height);
      }],
      ['view 0 shows the snapshot over its whole area, its bar where the file has it', async () => {
        // The file's bar, as shares of the picture.
        const bar = boxOf(snapshot.width, snapshot.height, snapshot.pixel, isBar);
        assert.ok(bar, 'the snapshot holds no bar');
        const background = snapshot.pixel(Math.trunc(snapshot.width / 2), Math.trunc(snapshot.height * 0.75));
        const share = (box, within) => [(box.left + box.width / 2 - within.left) / within.width,
                                        (box.top + box.height / 2 - within.top) / within.height];
        const expected = share(bar, { left: 0, top: 0, width: snapshot.width, height: snapshot.height });
        let found = null;
        const screen = await h.waitForScreen(port, (s) => {
          const picture = pictureOnScreen(s, background);
          // The picture is stretched over the view: nearly all of its width and height.
          if (!picture || picture.width < VIEW0.width * 0.9 || picture.height < VIEW0.height * 0.85) { return false; }
          const shown = boxOf(picture.width, picture.height, (x, y) => s.pixel(picture.left + x, picture.top + y), isBar, 2);
          if (!shown) { return false; }
          const at = share({ left: picture.left + shown.left, top: picture.top + shown.top, width: shown.width, height: shown.height }, picture);
          if (Math.abs(at[0] - expected[0]) > 0.03 || Math.abs(at[1] - expected[1]) > 0.03) { return false; }
          found = { picture, bar: [Math.round(picture.left + shown.left + shown.width / 2), Math.round(picture.top + shown.top + shown.height / 2)] };
          return true;
        }, 10000);
        assert.ok(!screen.error, screen.error + ': view 0 shows ' + JSON.stringify(pictureOnScreen(screen, background)) +
                  ', the bar lies at ' + JSON.stringify(expected) + ' of the file');
        onScreen = found;
      }],
      ['a pending point is placed by a click on the bar of the snapshot and reported on the grid of view 0', async () => {
        assert.strictEqual(await page.call('AddOneGpsvCamCalibrationPt', { channel: 1, id: 3, nType: 0, x: 0, y: 0 }), true);
        const [x, y] = onScreen.bar;
        await click(port, x, y);
        const event = await page.until(() => page.eventsNamed('GPSvCameraCalibrationData')[0], 5000, '"GPSvCameraCalibrationData"');
        assert.strictEqual(event.id, 3);
        assert.strictEqual(event.channel, 1);
        assert.strictEqual(event.sensor, 0);
        assertGridNear([[event.x, event.y]], [toGrid(onScreen.picture, x, y)], onScreen.picture, 'the clicked point at ' + x + ', ' + y + ' of ' + JSON.stringify(onScreen.picture));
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
