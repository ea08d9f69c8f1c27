// Radar on the map end to end, as a page does it over the WebSocket: a simulated radar's map picture
// downloaded and shown in window 0, its live targets switched on (a marker at each scripted target's
// place, scaled from the 0..8192 grid to the window; a track that ends is gone from a later picture),
// switched off again (the device's log shows the detach of proc 123), and an alarm area drawn with
// the mouse over the map, reported as "RadarRegion" with the index the page gave it.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice } = require('./lib/live');
const { mouse } = require('./lib/rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
const MAP_PATH = '/mnt/radar/map.jpg';
const PAPER = [214, 206, 180];       // the simulated map's colour (sdkshelf/wirelink/SimDevice.cpp)
const TRACK = [0, 204, 102];         // a target's marker
// Two targets on the grid: one that stays for the whole test, one that ends with PointType 1.
const STAYING = { id: 7, at: [2048, 6144] };
const ENDING = { id: 9, at: [6144, 2048] };
const PACE_MS = 100;

function radarDevice(shipped) {
  const device = shipped.devices.find((d) => d.address === DEVICE.ip);
  const stay = Array.from({ length: 600 }, () => [...STAYING.at, 4]);
  const end = Array.from({ length: 60 }, () => [...ENDING.at, 4]).concat([[...ENDING.at, 1]]);
  device.radar = {
    MapPara: { MapSize: { Distance: 100 } },
    'radarAdaptor.getCapsEx': { DetectionRange: 5000, DetectionAngle: 100 },
    mapPicture: { path: MAP_PATH, width: 800, height: 600 },
    targets: { paceMs: PACE_MS, tracks: [{ TrackID: STAYING.id, pace: 1, points: stay }, { TrackID: ENDING.id, pace: 1, points: end }] },
  };
  return device;
}

// The box of the screen that shows the map: the rows and columns of the video area that mostly
// show its paper.
function mapOnScreen(screen) {
  const paper = (x, y) => h.nearColour(screen.pixel(x, y), PAPER, 30);
  const rows = [];
  for (let y = AREA.top; y < AREA.top + AREA.height; ++y) {
    let n = 0;
    for (let x = AREA.left; x < AREA.left + AREA.width; x += 4) { if (paper(x, y)) { ++n; } }
    if (n > AREA.width / 16) { rows.push(y); }
  }
  const columns = [];
  for (let x = AREA.left; x < AREA.left + AREA.width; ++x) {
    let n = 0;
    for (let y = AREA.top; y < AREA.top + AREA.height; y += 4) { if (paper(x, y)) { ++n; } }
    if (n > AREA.height / 16) { columns.push(x); }
  }
  if (rows.length === 0 || columns.length === 0) { return null; }
  return { left: columns[0], top: rows[0], width: columns[columns.length - 1] - columns[0] + 1,
           height: rows[rows.length - 1] - rows[0] + 1 };
}

// A grid point on the screen, within the map's box.
function onScreen(map, [x, y]) {
  return [Math.round(map.left + x * map.width / 8192), Math.round(map.top + y * map.height / 8192)];
}

// Whether a marker (a box outline of 6 x 6 pixels) shows round a screen point.
function markerAt(screen, [x, y]) {
  let hits = 0;
  for (let dy = -4; dy <= 4; ++dy) {
    for (let dx = -4; dx <= 4; ++dx) {
      if (h.nearColour(screen.pixel(x + dx, y + dy), TRACK, 60)) { ++hits; }
    }
  }
  return hits >= 8;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'radar-e2e-'));
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [radarDevice(shipped)] }));
  const logFile = path.join(folder, 'calls.log');
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile, WIRELINK_CALL_LOG: logFile } });
  const port = service.port;
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, port, opened);
    let deviceId = 0;
    let map = null;
    ok = await h.runChecks([
      ['the radar\'s map picture is downloaded and fills window 0', async () => {
        await openOneWindow(page, VIDEO);
        deviceId = await loginDevice(page);
        assert.strictEqual(await page.call('ActiveRadarMapCalibration', { deviceID: deviceId, nodeIndex: 0, path: MAP_PATH,
                                                                          activePixelLine: false }), true);
        const size = await page.until(() => page.eventsNamed('MapImportSize')[0], 5000, '"MapImportSize"');
        assert.deepStrictEqual(size, { Width: 800, Height: 600 });
        const screen = await h.waitForScreen(port, (s) => {
          const box = mapOnScreen(s);
          return box !== null && box.width > AREA.width * 0.9 && box.height > AREA.height * 0.85;
        });
        map = mapOnScreen(screen);
        assert.ok(!screen.error, screen.error + ': the map lies at ' + JSON.stringify(map));
      }],
      ['"ActiveRadarLive" draws a marker at each target\'s place; the track that ends goes', async () => {
        assert.strictEqual(await page.call('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: true }), true);
        // The live display shows the window at 16:9: the map's place is told on each picture.
        const markers = (s) => {
          const box = mapOnScreen(s);
          return box && { box, staying: markerAt(s, onScreen(box, STAYING.at)), ending: markerAt(s, onScreen(box, ENDING.at)) };
        };
        const both = await h.waitForScreen(port, (s) => { const m = markers(s); return m && m.staying && m.ending; }, 10000);
        assert.ok(!both.error, both.error + ': ' + JSON.stringify(markers(both)));
        map = markers(both).box;
        // Track 9 ends after the 61 steps of its script; track 7 goes on.
        const later = await h.waitForScreen(port, (s) => { const m = markers(s); return m && m.staying && !m.ending; }, 15000);
        assert.ok(!later.error, later.error + ': ' + JSON.stringify(markers(later)));
      }],
      ['"enable" false ends the subscription: the device logs the detach of proc 123', async () => {
        assert.strictEqual(await page.call('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: false }), true);
        const log = () => (fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '');
        assert.ok(/method=radarAdaptor\.attachAlarmPointInfo Channel=0 proc=123/.test(log()), 'no attach in the log');
        await page.until(() => (/method=radarAdaptor\.detachAlarmPointInfo Channel=0 SID=\d+ proc=123/.test(log()) ? true : undefined),
                         5000, 'the detach in the device\'s log');
        const staying = onScreen(map, STAYING.at);
        const gone = await h.waitForScreen(port, (s) => !markerAt(s, staying), 5000);
        assert.ok(!gone.error, gone.error + ': the targets are still drawn');
      }],
      ['an alarm area drawn with the mouse over the map is reported as "RadarRegion" with its index', async () => {
        assert.strictEqual(await page.call('QuitRadarMapCalibration', {}), true);
        assert.strictEqual(await page.call('ActiveRadarGarrisonAreasConfig', { nodeIndex: 0, deviceID: deviceId, path: MAP_PATH }), true);
        const screen = await h.waitForScreen(port, (s) => {
          const box = mapOnScreen(s);
          return box !== null && box.width > AREA.width * 0.9;
        });
        const area = mapOnScreen(screen);
        assert.ok(!screen.error, screen.error + ': the map lies at ' + JSON.stringify(area));
        assert.strictEqual(await page.call('CreateOneGarrisonArea', { index: 5, red: 255, green: 0, blue: 0 }), true);
        const shares = [[0.25, 0.25], [0.75, 0.25], [0.75, 0.75], [0.25, 0.75]];
        const corners = shares.map(([fx, fy]) => [Math.round(area.left + area.width * fx), Math.round(area.top + area.height * fy)]);
        for (const [x, y] of corners) {
          await mouse(port, 'down', x, y);
          await mouse(port, 'up', x, y);
        }
        await mouse(port, 'down', corners[3][0], corners[3][1], 'right');
        await mouse(port, 'up', corners[3][0], corners[3][1], 'right');
        const region = await page.until(() => page.eventsNamed('RadarRegion').find((e) => e.Polygon.length === 4), 5000, '"RadarRegion"');
        assert.strictEqual(region.RegionNumber, 5);
        // In the 1920 x 1080 frame of the areas, within a pixel of the window or two.
        region.Polygon.forEach(([x, y], i) => {
          const [fx, fy] = shares[i];
          assert.ok(Math.abs(x - 1920 * fx) <= 12 && Math.abs(y - 1080 * fy) <= 12, 'corner ' + i + ' is ' + JSON.stringify(region.Polygon));
        });
        assert.strictEqual(await page.call('QuitRadarGarrisonAreasConfig', {}), true);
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
