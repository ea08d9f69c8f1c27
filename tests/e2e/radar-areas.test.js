// The radar's garrison areas on windows 0 and 1 of a 2 x 2 display, as a page uses them over the
// WebSocket: a stored area ("AddOneGarrisonArea") and one drawn with four clicks are outlined on the
// screen picture over the map at every corner, and the drawn one comes back as "RadarRegion" with
// all four corners.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, loginDevice } = require('./lib/live');
const { mouse } = require('./lib/rules');
const { MAP_PATH, radarDevice, mapOnScreen } = require('./lib/radar');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 800, height: 600 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
// A thin line's colour in the JPEG screen picture is dulled: its hue is what tells.
const STORED_RED = ([r, g, b]) => r > 130 && g < 90 && b < 90;      // a "HighAlarm" area
const DRAWN = [255, 0, 255];                                        // the colour the page gives the drawn area
const DRAWN_MAGENTA = ([r, g, b]) => r > 130 && b > 130 && g < 90;
const SELECTED_BLUE = ([r, g, b]) => b > 130 && r < 90 && g < 90;    // the selection colour
const STORED = [[0.2, 0.2], [0.45, 0.2], [0.45, 0.45], [0.2, 0.45]];
const DRAWN_SHARES = [[0.55, 0.55], [0.8, 0.55], [0.8, 0.8], [0.55, 0.8]];

// Window `node`'s quarter of the display on the screen.
function cellOf(node) {
  const width = AREA.width / 2;
  const height = AREA.height / 2;
  return { left: AREA.left + (node % 2) * width, top: AREA.top + Math.floor(node / 2) * height, width, height };
}

function onMap(map, [fx, fy]) {
  return [Math.round(map.left + map.width * fx), Math.round(map.top + map.height * fy)];
}

// Whether a colour that passes `isColour` shows within a few pixels of a screen point: an outline's corner.
function cornerShows(screen, [x, y], isColour) {
  for (let dy = -3; dy <= 3; ++dy) {
    for (let dx = -3; dx <= 3; ++dx) {
      if (isColour(screen.pixel(x + dx, y + dy))) { return true; }
    }
  }
  return false;
}

function missingCorners(screen, map, shares, isColour) {
  return shares.map((share) => onMap(map, share)).filter((corner) => !cornerShows(screen, corner, isColour));
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'radar-areas-e2e-'));
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [radarDevice(shipped, DEVICE)] }));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile } });
  const port = service.port;
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, port, opened);
    let deviceId = 0;
    const checks = [['a display of four windows and the radar logged in', async () => {
      assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
      assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
      assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
      await page.call('NoticeInitializedSignal', {});
      assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
      deviceId = await loginDevice(page);
    }]];
    for (const node of [0, 1]) {
      const cell = cellOf(node);
      let map = null;
      checks.push([`window ${node}: a stored area is outlined over the map at every corner`, async () => {
        assert.strictEqual(await page.call('ActiveRadarGarrisonAreasConfig', { nodeIndex: node, deviceID: deviceId, path: MAP_PATH }), true);
        const shown = await h.waitForScreen(port, (s) => {
          const box = mapOnScreen(s, cell);
          return box !== null && box.width > cell.width * 0.9;
        });
        map = mapOnScreen(shown, cell);
        assert.ok(!shown.error, shown.error + ': the map lies at ' + JSON.stringify(map));
        const polygon = STORED.map(([fx, fy]) => [Math.round(1920 * fx), Math.round(1080 * fy)]);
        const data = JSON.stringify({ RegionNumber: 2, Type: 'HighAlarm', Polygon: polygon });
        assert.strictEqual(await page.call('AddOneGarrisonArea', { data }), true);
        // Added last, the stored area is the selected one and may show in the selection colour.
        const outlined = (s) => missingCorners(s, map, STORED, STORED_RED).length === 0 ||
                                missingCorners(s, map, STORED, SELECTED_BLUE).length === 0;
        const screen = await h.waitForScreen(port, outlined, 5000);
        assert.ok(!screen.error, screen.error + ': no outline at ' + JSON.stringify(missingCorners(screen, map, STORED, STORED_RED)));
      }]);
      checks.push([`window ${node}: four clicks draw an area outlined at every corner, reported with four points`, async () => {
        const before = page.eventsNamed('RadarRegion').length;
        assert.strictEqual(await page.call('CreateOneGarrisonArea', { index: 5, red: DRAWN[0], green: DRAWN[1], blue: DRAWN[2] }), true);
        const corners = DRAWN_SHARES.map((share) => onMap(map, share));
        for (const [x, y] of corners) {
          await mouse(port, 'down', x, y);
          await mouse(port, 'up', x, y);
        }
        await mouse(port, 'down', corners[3][0], corners[3][1], 'right');
        await mouse(port, 'up', corners[3][0], corners[3][1], 'right');
        const region = await page.until(() => page.eventsNamed('RadarRegion').slice(before).find((e) => e.RegionNumber === 5), 5000, '"RadarRegion"');
        assert.strictEqual(region.Polygon.length, 4, 'the area reported is ' + JSON.stringify(region.Polygon));
        region.Polygon.forEach(([x, y], i) => {
          const [fx, fy] = DRAWN_SHARES[i];
          assert.ok(Math.abs(x - 1920 * fx) <= 16 && Math.abs(y - 1080 * fy) <= 16, 'corner ' + i + ' is ' + JSON.stringify(region.Polygon));
        });
        // Selected last, the drawn area may show in the selection colour; the stored one keeps its own.
        const outlined = (s) => (missingCorners(s, map, DRAWN_SHARES, DRAWN_MAGENTA).length === 0 ||
                                 missingCorners(s, map, DRAWN_SHARES, SELECTED_BLUE).length === 0) &&
                                missingCorners(s, map, STORED, STORED_RED).length === 0;
        const screen = await h.waitForScreen(port, outlined, 5000);
        if (process.env.RADAR_AREAS_SCREEN) {
          fs.writeFileSync(process.env.RADAR_AREAS_SCREEN + node + '.jpg', (await h.httpRequest(port, { path: '/screen.jpg' })).body);
        }
        assert.ok(!screen.error, screen.error + ': no outline at ' + JSON.stringify(missingCorners(screen, map, DRAWN_SHARES, DRAWN_MAGENTA)) +
                                 ' or ' + JSON.stringify(missingCorners(screen, map, STORED, STORED_RED)));
        assert.strictEqual(await page.call('QuitRadarGarrisonAreasConfig', {}), true);
      }]);
    }
    ok = await h.runChecks(checks);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
