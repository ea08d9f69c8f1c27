// Ground-calibration check map and thermal capture end to end, as a page does them over the
// WebSocket: live video of the simulated thermal camera in the selected window, the check map's
// URL fetched from the picture server as the tinted BMP, and a capture of five radiometry frames
// into a .dtp file of five 128-byte headers, each with its frame.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE, loginDevice, connectLive, firstPictureShown } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

// The pixel (blue, green, red) in row `y` from the top of a 24-bit bottom-up BMP.
function pixelOf(bmp, x, y) {
  const offset = bmp.readUInt32LE(10);
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  const rowBytes = Math.floor((width * 3 + 3) / 4) * 4;
  const at = offset + rowBytes * (height - 1 - y) + x * 3;
  return [bmp[at], bmp[at + 1], bmp[at + 2]];
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'calibration-maps-'));
  // The shipped thermal camera as it is: its reception folder "Gate camera_SIM0000108" holds a space.
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const device = shipped.devices.find((d) => d.address === DEVICE.ip);
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [device] }));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile }, settings: { pageFileFolders: [storage] } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    let pictureServer = 0;
    ok = await h.runChecks([
      ['live video of the thermal camera plays in the selected window', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        pictureServer = await page.call('StartHttpServer', {});
        assert.ok(pictureServer > 0, 'StartHttpServer answered ' + pictureServer);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: storage }), true);
        const deviceId = await loginDevice(page);
        // The event-picture reception points the picture server at the device's snapshot folder.
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
        await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 15000, 'the first live picture');
      }],
      ['"CreateCalibrateCheckMap" gives a URL the picture server answers with the tinted BMP', async () => {
        assert.strictEqual(await page.call('CreateCalibrateCheckMap', { channel: 0 }), true);
        const event = await page.until(() => page.eventsNamed('CalibrateCheck')[0], 10000, '"CalibrateCheck"');
        const match = event.Url.match(new RegExp('^http://127\\.0\\.0\\.1:' + pictureServer + '//(CalibrateCheck_\\d{14}\\.bmp)$'));
        assert.ok(match, 'the URL ' + event.Url);
        const reply = await h.httpRequest(pictureServer, { path: '//' + match[1] });
        assert.strictEqual(reply.status, 200);
        const bmp = reply.body;
        assert.strictEqual(bmp.toString('latin1', 0, 2), 'BM');
        const width = bmp.readInt32LE(18);
        const height = bmp.readInt32LE(22);
        // Cells 4 x 2: the top row uncalibrated, the lower row calibrated but for its last cell.
        const tinted = ([b, g, r]) => r >= 216 && g >= 162 && b <= 39;
        const upper = pixelOf(bmp, Math.floor(width / 8), Math.floor(height / 4));
        const lower = pixelOf(bmp, Math.floor(width / 8), Math.floor((height * 3) / 4));
        const lastCell = pixelOf(bmp, Math.floor((width * 7) / 8), Math.floor((height * 3) / 4));
        assert.ok(tinted(lower), 'a calibrated cell is orange: ' + lower);
        assert.ok(!tinted(upper) || !tinted(lastCell), 'uncalibrated cells keep the picture: ' + upper + ' ' + lastCell);
      }],
      ['a thermal capture of five frames leaves a file of five headers and frames', async () => {
        const folder = path.join(storage, 'thermal');
        assert.strictEqual(await page.call('SnatchAtHeatmapData', { channel: 0, totalFrames: 5, mode: 0, path: folder }), true);
        const end = await page.until(() => page.eventsNamed('binocularHeatmap').find((e) => e.filename), 20000, 'the end of the capture');
        assert.strictEqual(end.totalFrames, 5);
        assert.strictEqual(end.countFrames + end.failedFrames <= 5, true);
        const bytes = fs.readFileSync(end.filename);
        assert.ok(end.filename.startsWith(folder + '/'), end.filename);
        assert.ok(end.filename.endsWith('_RadioData_' + end.countFrames + '.dtp'), end.filename);
        assert.strictEqual(end.countFrames, 5, 'all five frames written: ' + JSON.stringify(end));
        const frameBytes = 4 * 4 * 2;
        assert.strictEqual(bytes.length, 5 * (128 + frameBytes));
        for (let i = 0; i < 5; ++i) {
          const header = bytes.subarray(i * (128 + frameBytes));
          assert.strictEqual(header.readUInt16LE(0), 0x484d, 'the magic of header ' + i);
          assert.strictEqual(header.readInt32LE(20), 4);
          assert.strictEqual(header.readInt32LE(36), frameBytes);
          assert.strictEqual(header.readInt32LE(44), 2, 'Tau-Enhanced');
        }
        assert.strictEqual(await page.call('StopSnatchAtHeatmapData', {}), true);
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
