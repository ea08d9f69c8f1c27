// The panorama layouts by mouse end to end, over the WebSocket: a simulated fisheye camera live in
// window 0, dewarped into a panorama and three e-PTZ windows, each window's outline drawn over the
// panorama on its own sector's column; a window's outline dragged straight down stays on its
// sector; and a vertical pan of the floating panorama leaves e-PTZ window 0 where it looked.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');
const { SECTORS, sectorOf, sceneBox, sectorAtMiddle } = require('./lib/fisheye');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 960, height: 480 };
const PICTURE = { width: 480, height: 480 };
// The windows' own colours (the first three of the modes' colours), drawn as outlines.
const OUTLINES = [[36, 255, 0], [9, 0, 255], [255, 240, 0]];
// "BkPanoPlusThreeEptz": windows 1-3 start 22.5 degrees into thirds of the turn.
const BEARINGS = [22.5, 142.5, 262.5];

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 15000 });

function part(box, x0, y0, x1, y1) {
  const left = Math.round(box.left + box.width * x0);
  const top = Math.round(box.top + box.height * y0);
  const right = Math.round(box.left + box.width * x1) - 1;
  const bottom = Math.round(box.top + box.height * y1) - 1;
  return { left, top, right, bottom, width: right - left + 1, height: bottom - top + 1 };
}

const quarters = (box) => [part(box, 0, 0, 0.5, 0.5), part(box, 0.5, 0, 1, 0.5), part(box, 0, 0.5, 0.5, 1), part(box, 0.5, 0.5, 1, 1)];

// The outline a pixel shows, by the nearest of the scene's and the outlines' colours: its index, or -1.
function outlineOf([r, g, b]) {
  const distance = (c) => (r - c[0]) ** 2 + (g - c[1]) ** 2 + (b - c[2]) ** 2;
  const scene = SECTORS.flatMap((c) => [c, c.map((v) => Math.floor(v * 0.5))]).concat([[0, 0, 0], [128, 128, 128]]);
  const nearestScene = Math.min(...scene.map(distance));
  let best = -1;
  OUTLINES.forEach((c, k) => {
    const d = distance(c);
    if (d < nearestScene && d < 70 * 70 && (best < 0 || d < distance(OUTLINES[best]))) { best = k; }
  });
  return best;
}

// The middle (median x and y) of each window's outline pixels inside the panorama's cell; null for one not seen.
function outlineMiddles(screen, cell) {
  const xs = OUTLINES.map(() => []);
  const ys = OUTLINES.map(() => []);
  for (let y = cell.top; y <= cell.bottom; ++y) {
    for (let x = cell.left; x <= cell.right; ++x) {
      const k = outlineOf(screen.pixel(x, y));
      if (k >= 0) { xs[k].push(x); ys[k].push(y); }
    }
  }
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  return xs.map((column, k) => (column.length < 20 ? null : { x: median(column), y: median(ys[k]), count: column.length }));
}

// The share of a cell's middle row that shows `sector`.
function shareOfSector(screen, cell, sector) {
  const y = Math.round(cell.top + cell.height / 2);
  let hits = 0;
  for (let x = cell.left; x <= cell.right; ++x) { if (sectorOf(screen.pixel(x, y)) === sector) { ++hits; } }
  return hits / cell.width;
}

// Whether a cell's middle row is painted all along (no black or grey left by a repaint under way):
// a picture taken while the window repaints is not read.
function rowPainted(screen, cell) {
  const y = Math.round(cell.top + cell.height / 2);
  for (let x = cell.left + 3; x <= cell.right - 3; ++x) { if (sectorOf(screen.pixel(x, y)) < 0) { return false; } }
  return true;
}

// A left-button drag through the screen: down, the moves at least 40 ms apart (the modes' pace), and up at the last point.
async function drag(port, points) {
  const input = (type, p) => h.screenInput(port, { type, button: 'left', x: p.x, y: p.y });
  assert.deepStrictEqual((await input('down', points[0])).json, { delivered: true });
  for (const p of points.slice(1)) {
    await h.sleep(60 * h.SLOWDOWN);
    await input('move', p);
  }
  await h.sleep(60 * h.SLOWDOWN);
  await input('up', points[points.length - 1]);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Domeview.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so',
                                'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fisheye-panorama-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  const stream = Object.assign({ frameRate: 15, quality: 90 }, PICTURE);
  camera.streams = { main: stream, extra1: stream };
  camera.fisheye = { channel: 0, installKind: 1 };
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile } });
  const port = service.port;
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, port, opened));
    let cells = null;
    let middles = null;
    const three = (s) => {
      const box = sceneBox(s);
      if (!box || box.width < box.height * 3) { return null; }
      const q = quarters(box);
      return { panorama: q[0], windows: q.slice(1), sectors: q.slice(1).map((c) => sectorAtMiddle(s, c)) };
    };
    ok = await h.runChecks([
      ['a simulated fisheye camera live in window 0, dewarping on', async () => {
        await openOneWindow(page, VIDEO);
        const deviceId = await loginDevice(page);
        await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        assert.strictEqual(await page.call('ControlFe', { enable: true }), true);
        await page.until(() => page.events.find((e) => e.event === 'FeInstallMode'), 5000, '"FeInstallMode"');
      }],
      ['"BkPanoPlusThreeEptz": each window\'s outline lies on its own sector\'s column of the panorama', async () => {
        assert.strictEqual(await page.call('SetFeShowMode', { mode: 'BkPanoPlusThreeEptz' }), true);
        const onColumns = (s) => {
          cells = three(s);
          if (!cells || cells.sectors.join(',') !== '0,3,5') { return false; }
          middles = outlineMiddles(s, cells.panorama);
          return middles.every((m, k) => m !== null &&
            Math.abs(m.x - (cells.panorama.left + cells.panorama.width * BEARINGS[k] / 360)) < cells.panorama.width / 16 &&
            sectorOf(s.pixel(m.x, Math.round(cells.panorama.top + cells.panorama.height / 2))) === Math.floor(BEARINGS[k] / 45));
        };
        const screen = await h.waitForScreen(port, onColumns, 10000);
        if (process.env.FISHEYE_PANORAMA_SCREEN) {
          fs.writeFileSync(process.env.FISHEYE_PANORAMA_SCREEN, (await h.httpRequest(port, { path: '/screen.jpg' })).body);
        }
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify({ cells, middles }));
      }],
      ['window 1\'s outline dragged straight down keeps the window on its sector', async () => {
        const from = { x: middles[0].x, y: Math.round(cells.panorama.top + cells.panorama.height / 2) };
        const points = [from];
        for (let step = 1; step <= 5; ++step) { points.push({ x: from.x, y: from.y + 8 * step }); }
        const before = middles[0];
        await drag(port, points);
        let after = null;
        const screen = await h.waitForScreen(port, (s) => {
          const now = three(s);
          if (!now) { return false; }
          after = { sectors: now.sectors, middle: outlineMiddles(s, now.panorama)[0] };
          return after.middle !== null && after.middle.y > before.y + 10;
        }, 10000);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify({ before, after }));
        assert.strictEqual(after.sectors[0], 0, 'window 1 left its sector: ' + JSON.stringify(after));
      }],
      ['a vertical pan of the floating panorama leaves window 0 where it looked', async () => {
        assert.strictEqual(await page.call('SetFeShowMode', { mode: 'BkPanoSusPlusFourEptz' }), true);
        let box = null;
        const grid = await h.waitForScreen(port, (s) => {
          box = sceneBox(s);
          return box !== null && quarters(box).map((c) => sectorAtMiddle(s, c)).join(',') === '0,2,4,6';
        }, 10000);
        assert.ok(!grid.error, grid.error + ': ' + JSON.stringify(box));
        // Window 0 turned away from the floating panorama's own bearing first: a drag in its cell.
        const cell = quarters(box)[0];
        const inCell = { x: Math.round(cell.left + cell.width / 4), y: Math.round(cell.top + cell.height / 4) };
        const along = [inCell];
        for (let step = 1; step <= 5; ++step) { along.push({ x: inCell.x + 10 * step, y: inCell.y }); }
        await drag(port, along);
        let sector = -1;
        let share = 0;
        const turned = await h.waitForScreen(port, (s) => {
          sector = sectorAtMiddle(s, cell);
          share = sector >= 0 ? shareOfSector(s, cell, sector) : 0;
          return sector > 0 && sector < 7;
        }, 10000);
        assert.ok(!turned.error, turned.error + ': window 0 shows sector ' + sector);
        await h.sleep(300 * h.SLOWDOWN);
        const settled = await h.waitForScreen(port, (s) => rowPainted(s, cell), 10000);
        assert.ok(!settled.error, settled.error + ': window 0 painted all along its row');
        sector = sectorAtMiddle(settled, cell);
        share = shareOfSector(settled, cell, sector);
        const centre = { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
        const points = [centre];
        for (let step = 1; step <= 5; ++step) { points.push({ x: centre.x, y: centre.y + 6 * step }); }
        await drag(port, points);
        await h.sleep(500 * h.SLOWDOWN);
        const after = await h.waitForScreen(port, (s) => rowPainted(s, cell), 10000);
        assert.ok(!after.error, after.error + ': window 0 painted all along its row after the pan');
        const now = { sector: sectorAtMiddle(after, cell), share: shareOfSector(after, cell, sector) };
        assert.ok(now.sector === sector && Math.abs(now.share - share) < 0.08,
                  'window 0 showed sector ' + sector + ' over ' + share + ' of its row, then ' + JSON.stringify(now));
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
