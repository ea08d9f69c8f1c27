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
const { MAP_PATH, STAYING, ENDING, radarDevice, mapOnScreen, onScreen, markerAt } = require('./lib/radar');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'radar-e2e-'));
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [radarDevice(shipped, DEVICE)] }));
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
          const box = mapOnScreen(s, AREA);
          return box !== null && box.width > AREA.width * 0.9 && box.height > AREA.height * 0.85;
        });
        map = mapOnScreen(screen, AREA);
        assert.ok(!screen.error, screen.error + ': the map lies at ' + JSON.stringify(map));
      }],
      ['"ActiveRadarLive" draws a marker at each target\'s place; the track that ends goes', async () => {
        assert.strictEqual(await page.call('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: true }), true);
        // The live display shows the window at 16:9: the map's place is told on each picture.
        const markers = (s) => {
          const box = mapOnScreen(s, AREA);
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
          const box = mapOnScreen(s, AREA);
          return box !== null && box.width > AREA.width * 0.9;
        });
        const area = mapOnScreen(screen, AREA);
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
