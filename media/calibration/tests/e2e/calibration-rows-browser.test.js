// The calibration panel's rows for snapshots, maps and thermal captures, through the example page in
// headless Chromium: the check map of the selected window's live video (its URL answered by the
// picture server with the tinted BMP), a thermal capture of five frames into the panel's folder, GPS
// points on a channel's snapshot (shown over view 0, a pending point placed with the browser's mouse
// and listed with its grid position), and a picture shown in view 0 by the map calibration, while a
// GeoTIFF map is refused as this system has no map parser.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, DEVICE } = require('../../../../tests/e2e/lib/live');
const { requireChromium, runPageChecks, connectDevice } = require('../../../../tests/e2e/lib/page');
const { toGrid, assertGridNear } = require('../../../../tests/e2e/lib/rules');
const { channelRect } = require('./calibration-screen');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const TEAL = [20, 160, 150];

// A 24-bit BMP of one colour ([r, g, b]).
function writeBmp(file, width, height, [r, g, b]) {
  const stride = Math.ceil(width * 3 / 4) * 4;
  const bytes = Buffer.alloc(54 + stride * height);
  bytes.write('BM', 0, 'latin1');
  bytes.writeUInt32LE(bytes.length, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) { bytes.set([b, g, r], 54 + y * stride + x * 3); }
  }
  fs.writeFileSync(file, bytes);
}

// The pixel [b, g, r] in row `y` from the top of a 24-bit bottom-up BMP.
function bmpPixel(bmp, x, y) {
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  const at = bmp.readUInt32LE(10) + Math.floor((width * 3 + 3) / 4) * 4 * (height - 1 - y) + x * 3;
  return [bmp[at], bmp[at + 1], bmp[at + 2]];
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'calibration-rows-'));
  // The shipped thermal camera as it is: its reception folder "Gate camera_SIM0000108" holds a space.
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const device = shipped.devices.find((d) => d.address === DEVICE.ip);
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [device] }));
  const picture = path.join(storage, 'site.bmp');
  writeBmp(picture, 64, 48, TEAL);
  const run = {
    service: { env: { WIRELINK_DEVICES: devicesFile }, settings: { pageFileFolders: [storage] } },
    cleanUp: () => fs.rmSync(storage, { recursive: true, force: true }),
  };

  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const explain = async (error) => {
      const marks = await page.$$eval('.reply-mark', (list) => list.slice(-6).map((m) => m.dataset.method + '=' + m.dataset.result).join(' '));
      throw new Error(error.message.split('\n')[0] + '; the last replies: ' + marks);
    };
    // Buttons pressed through the page itself: a scroll to them would move the video area.
    const press = (id) => page.evaluate((button) => document.getElementById(button).click(), id);
    const set = (id, value) => page.evaluate(([field, text]) => { document.getElementById(field).value = text; }, [id, value]);
    const replied = (method, result) => page.waitForSelector('.reply-mark[data-method="' + method + '"]' +
      (result === undefined ? '' : '[data-result=\'' + JSON.stringify(result) + '\']'), { state: 'attached', timeout: 5000 }).catch(explain);
    const listed = async (name, test = () => true, timeout = 15000) => {
      await page.waitForFunction(([event, source]) => [...document.querySelectorAll('#calib-events li[data-event="' + event + '"]')]
        .some((li) => new Function('e', 'return (' + source + ')(e);')(JSON.parse(li.dataset.params))), [name, test.toString()], { timeout })
        .catch(explain);
      const items = await page.$$eval('#calib-events li[data-event="' + name + '"]', (list) => list.map((li) => JSON.parse(li.dataset.params)));
      return items.find(test);
    };
    // View 0 of the two-view layout: the left half of the video area, where the page has it now.
    const leftHalfOfVideo = async () => {
      await page.$eval('#video', (e) => e.scrollIntoView({ block: 'center' }));
      const r = await page.$eval('#video', (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height }; });
      return { left: Math.round(r.left), top: Math.round(r.top) + PAGE_TOP, width: Math.floor(r.width / 2), height: Math.round(r.height) };
    };
    return [
      ['the page logs the device in and plays channel 1', async () => {
        await connectDevice(page, url, DEVICE, { ready: 'calibrationCalls', fields: { windowCount: '4' } });
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
        await page.evaluate(() => document.querySelector('.device .channel[data-channel="0"]').click());
        await page.waitForSelector('.window-cell[data-node="0"][data-state="1"]', { timeout: 10000 }).catch(explain);
        // The page moves on to the next window; the check map is of the selected one, window 0.
        await page.evaluate(() => document.querySelector('.window-cell[data-node="0"]').click());
        await page.waitForSelector('.reply-mark[data-method="SelectVideoWindow"]', { state: 'attached', timeout: 5000 }).catch(explain);
      }],
      ['on a fresh page the check-map button says that no snapshot folder is set, and asks for no map', async () => {
        await set('calib-channel', '1');
        await press('calib-check-map');
        await page.waitForFunction(() => document.getElementById('calib-check-map-note').textContent !== '', null, { timeout: 5000 })
          .catch(explain);
        assert.match(await page.$eval('#calib-check-map-note', (e) => e.textContent), /^no snapshot folder/);
        assert.strictEqual(await page.$$eval('.reply-mark[data-method="CreateCalibrateCheckMap"]', (list) => list.length), 0);
      }],
      ['with a snapshot folder the button starts the reception itself: the URL answers 200 with the tinted BMP', async () => {
        // Only the folder is given (through the page's own call row): the button starts the rest.
        await page.fill('#method', 'SetStoragePath');
        await page.fill('#params', JSON.stringify({ pathKey: 'LiveSnapshot', path: storage }));
        await press('call');
        await replied('SetStoragePath', true);
        const before = await page.$$eval('#calib-events li[data-event="CalibrateCheck"]', (list) => list.length);
        await press('calib-check-map');
        await page.waitForFunction((count) => document.querySelectorAll('#calib-events li[data-event="CalibrateCheck"]').length > count,
                                   before, { timeout: 10000 }).catch(explain);
        const event = await listed('CalibrateCheck');
        const match = /^http:\/\/127\.0\.0\.1:(\d+)\/\/(CalibrateCheck_\d{14}\.bmp)$/.exec(event.Url);
        assert.ok(match, 'the URL ' + event.Url);
        const reply = await h.httpRequest(Number(match[1]), { path: '//' + match[2] });
        assert.strictEqual(reply.status, 200, 'the picture server on ' + event.Url);
        assert.ok(fs.existsSync(path.join(storage, 'Gate camera_SIM0000108', match[2])), 'the picture in the reception folder');
        const bmp = reply.body;
        assert.strictEqual(bmp.toString('latin1', 0, 2), 'BM');
        // The lower row of the device's 4 x 2 cells is calibrated: tinted orange.
        const [b, g, r] = bmpPixel(bmp, Math.floor(bmp.readInt32LE(18) / 8), Math.floor(bmp.readInt32LE(22) * 3 / 4));
        assert.ok(r >= 216 && g >= 162 && b <= 39, 'a calibrated cell is tinted: ' + [r, g, b]);
      }],
      ['a thermal capture of five frames from the panel leaves five headers and frames in its folder', async () => {
        const folder = path.join(storage, 'thermal');
        await set('calib-thermal-path', folder);
        await set('calib-thermal-frames', '5');
        await press('calib-thermal-start');
        await replied('SnatchAtHeatmapData', true);
        const end = await listed('binocularHeatmap', (e) => Boolean(e.filename), 20000);
        assert.strictEqual(end.countFrames, 5, JSON.stringify(end));
        assert.ok(end.filename.startsWith(folder + '/') && end.filename.endsWith('_RadioData_5.dtp'), end.filename);
        const bytes = fs.readFileSync(end.filename);
        const frame = 128 + 4 * 4 * 2;
        assert.strictEqual(bytes.length, 5 * frame);
        for (let i = 0; i < 5; ++i) { assert.strictEqual(bytes.readUInt16LE(i * frame), 0x484d, 'the magic of header ' + i); }
      }],
      ['GPS points: the snapshot of channel 1 fills view 0 and a point placed with the mouse is listed', async () => {
        await press('calib-gps');
        await replied('EnableGPSvCameraCalibration', true);
        await set('calib-gps-channel', '2');
        await press('calib-gps-switch');
        await replied('SwitchGPSvCameraCalibrationChannel', true);
        const resolution = await listed('GPSvCameraCalibrationResolution', (e) => e.width > 0);
        assert.strictEqual(resolution.channel, 1);
        const snapshot = path.join(storage, 'Calibration', 'CrabPicture.bmp');
        for (const until = Date.now() + 5000; !fs.existsSync(snapshot) && Date.now() < until;) { await h.sleep(100); }
        assert.ok(fs.existsSync(snapshot), 'the snapshot file');
        const leftHalf = await leftHalfOfVideo();
        const screen = await h.waitForScreen(service.port, (s) => {
          const shown = channelRect(s, leftHalf, CHANNEL_COLOURS[1]);
          return shown && shown.width > leftHalf.width * 0.9 && shown.height > leftHalf.height * 0.8;
        });
        const view = channelRect(screen, leftHalf, CHANNEL_COLOURS[1]);
        if (screen.error) { await explain(new Error(screen.error + ': view 0 shows ' + JSON.stringify(view))); }
        await set('calib-id', '4');
        await set('calib-x', '0');
        await set('calib-y', '0');
        await set('calib-gps-type', '0');
        await press('calib-gps-add');
        await replied('AddOneGpsvCamCalibrationPt', true);
        const at = [view.left + Math.round(view.width * 0.3), view.top + Math.round(view.height * 0.6)];
        await page.mouse.click(at[0], at[1] - PAGE_TOP);
        const event = await listed('GPSvCameraCalibrationData', (e) => e.id === 4, 5000);
        assert.strictEqual(event.channel, 1);
        assert.strictEqual(event.sensor, 0);
        assertGridNear([[event.x, event.y]], [toGrid(view, at[0], at[1])], view, 'the placed point');
        await press('calib-gps');
        await replied('EnableGPSvCameraCalibration', true);
      }],
      ['the map calibration shows a picture over view 0 and refuses a GeoTIFF map without a parser', async () => {
        await press('calib-map');
        await replied('EnableTIFFCalibrate', true);
        await set('calib-map-path', picture);
        await press('calib-map-show');
        await replied('ShowCalibImage', true);
        const leftHalf = await leftHalfOfVideo();
        const screen = await h.waitForScreen(service.port, (s) => {
          const shown = channelRect(s, leftHalf, TEAL);
          return shown && shown.width > leftHalf.width * 0.9;
        });
        assert.ok(!screen.error, screen.error + ': view 0 shows ' + JSON.stringify(channelRect(screen, leftHalf, TEAL)));
        await set('calib-map-path', path.join(storage, 'site.tif'));
        await press('calib-map-show');
        await replied('ShowCalibImage', false);
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
