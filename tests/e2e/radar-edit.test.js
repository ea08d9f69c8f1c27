// The radar map editors as a page uses them over the WebSocket, with the simulated radar camera:
// the clipping box over the map in window 0 of the screen picture, a corner dragged through the
// simulated screen, the cut confirmed and uploaded until the radar holds a 1920 x 1080 JPEG, a
// scale line drawn with the mouse and the radar's computed map size, and the radar's calibration
// outline over live video.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown, findWindow, nearAround } = require('./lib/live');
const { drag } = require('./lib/rules');

let WebSocket;
let jpeg;
try { WebSocket = require('ws'); jpeg = require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 960, height: 540 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
const MAP_PATH = '/mnt/appdata/radarPicCur/radarmap.jpg';
const GREEN = [0, 255, 0];
const RED = [255, 0, 0];
const MAP_GREY = [170, 170, 170];
const MAP_ORANGE = [230, 140, 30];
const OUTLINE = [[1000, 1000], [7191, 1000], [7191, 7191], [1000, 7191]];

// A 1920 x 1080 map: grey, with an orange middle half where the first clipping box cuts.
function writeMap(file) {
  const width = 1920;
  const height = 1080;
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const inside = x >= 480 && x < 1440 && y >= 270 && y < 810;
      const colour = inside ? MAP_ORANGE : MAP_GREY;
      data.set([colour[0], colour[1], colour[2], 255], (y * width + x) * 4);
    }
  }
  fs.writeFileSync(file, jpeg.encode({ data, width, height }, 90).data);
}

// The bounding box of the pixels of `area` near `colour`; null when there are none.
function boundsOf(screen, area, colour, tolerance = 60) {
  let left = Infinity;
  let top = Infinity;
  let right = -1;
  let bottom = -1;
  for (let y = area.top; y < area.top + area.height; ++y) {
    for (let x = area.left; x < area.left + area.width; ++x) {
      if (h.nearColour(screen.pixel(x, y), colour, tolerance)) {
        left = Math.min(left, x);
        top = Math.min(top, y);
        right = Math.max(right, x);
        bottom = Math.max(bottom, y);
      }
    }
  }
  return right < 0 ? null : { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// The clipping box on the screen: its outline without the corner handles (3 pixels past a corner).
function clippingBox(screen, area) {
  const found = boundsOf(screen, area, GREEN, 70);
  return found && { left: found.left + 3, top: found.top + 3, width: found.width - 6, height: found.height - 6 };
}

function isSixteenByNine(box) {
  return box && box.width > 40 && Math.abs(box.width * 9 - box.height * 16) <= 16 * 3;
}

function devicesWithRadar(out, folder) {
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  camera.radar = Object.assign({}, camera.radar, {
    MapPara: { MapSize: { Distance: 25.5, PixelLine: [[200, 100], [1000, 600]] } },
    calibrateResult: { paceMs: 200, Width: 1920, Height: 1080, Points: OUTLINE },
  });
  // Until a map is uploaded the radar's map file holds no picture.
  camera.files = Object.assign({}, camera.files, { [MAP_PATH]: 'no map yet' });
  const file = path.join(folder, 'devices.json');
  fs.writeFileSync(file, JSON.stringify(devices));
  return file;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'radar-edit-e2e-'));
  const localMap = path.join(folder, 'local-map.jpg');
  writeMap(localMap);
  const logFile = path.join(folder, 'calls.log');
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesWithRadar(out, folder), WIRELINK_CALL_LOG: logFile },
                                                settings: { pageFileFolders: [folder] } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    let deviceId = 0;
    let map = null;  // the map picture's place on the screen
    let box = null;
    let line = null;
    const imports = () => page.eventsNamed('MapImportSize');
    ok = await h.runChecks([
      ['the map in window 0 shows the clipping box', async () => {
        await openOneWindow(page, VIDEO);
        deviceId = await loginDevice(page);
        assert.strictEqual(await page.call('ActiveRadarMapCalibration',
          { deviceID: deviceId, nodeIndex: 0, path: MAP_PATH, activePixelLine: true }), true);
        assert.strictEqual(await page.call('LoadRadarMap', { path: localMap }), true);
        await page.event('MapImportSize', (p) => p.Width === 1920 && p.Height === 1080);
        const screen = await h.waitForScreen(service.port, (s) => isSixteenByNine(clippingBox(s, AREA)));
        box = clippingBox(screen, AREA);
        map = boundsOf(screen, AREA, MAP_GREY, 30);
        assert.ok(!screen.error, screen.error + ': box ' + JSON.stringify(box));
        assert.ok(map && map.width > 400, 'map ' + JSON.stringify(map));
        // Half the window's width about its centre.
        assert.ok(Math.abs(box.width - map.width / 2) <= 6, 'box ' + JSON.stringify(box) + ' map ' + JSON.stringify(map));
        assert.ok(Math.abs(box.left + box.width / 2 - (map.left + map.width / 2)) <= 4);
      }],
      ['a corner drag through POST /screen/input resizes it at 16 : 9', async () => {
        const corner = [box.left + box.width - 1, box.top + box.height - 1];
        await drag(service.port, corner, [corner[0] + 150, corner[1] + 30]);
        const screen = await h.waitForScreen(service.port, (s) => {
          const now = clippingBox(s, AREA);
          return isSixteenByNine(now) && now.width > box.width + 20;
        });
        const resized = clippingBox(screen, AREA);
        assert.ok(!screen.error, screen.error + ': box ' + JSON.stringify(resized) + ' before ' + JSON.stringify(box));
        assert.ok(Math.abs(resized.left - box.left) <= 2 && Math.abs(resized.top - box.top) <= 2, 'the opposite corner stays');
        box = resized;
      }],
      ['clip, confirm and upload leave the radar holding a 1920 x 1080 JPEG', async () => {
        assert.strictEqual(await page.call('ClipRadarMap', {}), true);
        const clipped = await page.event('MapClippingOP');
        assert.ok(clipped.params.Width > 960 && Math.abs(clipped.params.Width * 9 - clipped.params.Height * 16) <= 16 * 9,
                  'cut ' + JSON.stringify(clipped.params));
        const before = imports().length;
        assert.strictEqual(await page.call('ComfirmRadarMapClipping', {}), true);
        await page.until(() => (imports().length > before ? true : undefined), 15000, 'the confirmed map');
        assert.deepStrictEqual(imports()[imports().length - 1], { Width: 1920, Height: 1080 });
        assert.strictEqual(await page.call('UploadRadarMap', {}), true);
        assert.strictEqual(await page.call('QuitRadarMapCalibration', {}), true);
        const shown = imports().length;
        assert.strictEqual(await page.call('ActiveRadarMapCalibration',
          { deviceID: deviceId, nodeIndex: 0, path: MAP_PATH, activePixelLine: true }), true);
        await page.until(() => (imports().length > shown ? true : undefined), 15000, 'the downloaded map');
        assert.deepStrictEqual(imports()[imports().length - 1], { Width: 1920, Height: 1080 });
        // The radar's map is the cut now: orange where the grey map was.
        const screen = await h.waitForScreen(service.port, (s) => boundsOf(s, AREA, MAP_ORANGE, 40) !== null &&
                                                                   boundsOf(s, AREA, MAP_ORANGE, 40).width > map.width * 0.9);
        assert.ok(!screen.error, screen.error);
      }],
      ['a line drawn with the mouse gives "MapCalbrationFinish"', async () => {
        // The radar's stored line, (200, 100) to (1000, 600) of the map, is drawn in red: a new line
        // drawn over it by mouse is reported with the same ends.
        const stored = await h.waitForScreen(service.port, (s) => {
          const red = boundsOf(s, AREA, RED, 90);
          return red !== null && red.width > 300;
        });
        const red = boundsOf(stored, AREA, RED, 90);
        assert.ok(!stored.error, stored.error + ': the stored line ' + JSON.stringify(red));
        assert.strictEqual(await page.call('RedrawMapPixelLine', {}), true);
        const from = [red.left + 1, red.top + 1];
        const to = [red.left + red.width - 2, red.top + red.height - 2];
        await h.waitForScreen(service.port, (s) => boundsOf(s, AREA, RED, 90) === null);
        await drag(service.port, from, to);
        const finished = await page.event('MapCalbrationFinish');
        line = finished.params.PixelLine;
        const expected = [[200, 100], [1000, 600]];
        for (let end = 0; end < 2; ++end) {
          for (let axis = 0; axis < 2; ++axis) {
            assert.ok(Math.abs(line[end][axis] - expected[end][axis]) <= 6, 'line ' + JSON.stringify(line));
          }
        }
        const screen = await h.waitForScreen(service.port, (s) => nearAround(s, (from[0] + to[0]) / 2, (from[1] + to[1]) / 2, RED, 90));
        assert.ok(!screen.error, screen.error + ': no red line between ' + from + ' and ' + to);
      }],
      ['"CalculateMapRealSize"(2550) answers the radar\'s computed size', async () => {
        const answer = await page.call('CalculateMapRealSize', { distance: 2550 });
        assert.ok(answer.endsWith('\n'), JSON.stringify(answer));
        const parsed = JSON.parse(answer);
        assert.deepStrictEqual(parsed.PixelLine, line);
        const length = Math.hypot(line[1][0] - line[0][0], line[1][1] - line[0][1]);
        assert.deepStrictEqual(parsed.realMap, [Math.round(1920 * 25.5 / length), Math.round(1080 * 25.5 / length)]);
        assert.strictEqual(await page.call('CalculateMapRealSize', { distance: 0 }), '');
        assert.strictEqual(await page.call('QuitRadarMapCalibration', {}), true);
      }],
      ['the calibration outline shows over live video', async () => {
        const events = page.events;
        await connectLive(page, deviceId);
        await page.until(firstPictureShown(events), 20000, 'the first live picture');
        assert.strictEqual(await page.call('EnableCRadarHeatMap', { nodeIndex: 0, enable: true }), true);
        assert.strictEqual(await page.call('EnableCRadarHeatMap', { nodeIndex: 0, enable: true }), true);
        // Along the outline's top and left edges within the live picture.
        const onOutline = (s) => {
          const picture = findWindow(s, AREA);
          let hits = 0;
          for (let f = 0.2; f <= 0.8; f += 0.1) {
            const along = (1000 + f * 6191) / 8191;
            const x = picture.left + picture.width * along;
            const y = picture.top + picture.height * 1000 / 8191;
            if (nearAround(s, x, y, RED, 110)) { ++hits; }
            if (nearAround(s, picture.left + picture.width * 1000 / 8191, picture.top + picture.height * along, RED, 110)) { ++hits; }
          }
          return hits >= 10;
        };
        const screen = await h.waitForScreen(service.port, onOutline, 15000);
        if (screen.error && process.env.RADAR_E2E_SHOTS) {
          fs.writeFileSync(path.join(process.env.RADAR_E2E_SHOTS, 'outline.jpg'), (await h.httpRequest(service.port, { path: '/screen.jpg' })).body);
        }
        assert.ok(!screen.error, screen.error + ': the outline\'s top edge is not red');
        const attaches = fs.readFileSync(logFile, 'utf8').split('\n').filter((l) => l.includes('attachCalibrateResult'));
        assert.strictEqual(attaches.length, 1, 'two enables subscribe once: ' + attaches.join(' | '));
        assert.strictEqual(await page.call('EnableCRadarHeatMap', { nodeIndex: 0, enable: false }), true);
        // The detach goes to the device's worker after the answer.
        await h.pollUntil(() => fs.readFileSync(logFile, 'utf8').includes('detachCalibrateResult'),
                          'the disable to end the subscription', 5000);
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
