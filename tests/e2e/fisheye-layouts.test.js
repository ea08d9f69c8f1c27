// Fisheye layouts by mouse end to end, over the WebSocket: a simulated fisheye camera live in
// window 0, dewarped on this computer into the original and four e-PTZ windows (each starting on
// its own sector), one window's outline dragged to another sector through the screen; a floating
// original shown while the button is held; the VR panorama turned by a drag; and a camera-side
// layout telling the page about a drag in one of its cells.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');
const { sceneBox, sectorsAlong, circlePoint, circleIn, sectorAtMiddle } = require('./lib/fisheye');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PICTURE = { width: 480, height: 480 };
const INSTALL_KIND = 1;

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 15000 });
const inVideo = (screen) => sceneBox(screen);

// A part of a box, by fractions of its width and height.
function part(box, x0, y0, x1, y1) {
  const left = Math.round(box.left + box.width * x0);
  const top = Math.round(box.top + box.height * y0);
  const right = Math.round(box.left + box.width * x1) - 1;
  const bottom = Math.round(box.top + box.height * y1) - 1;
  return { left, top, right, bottom, width: right - left + 1, height: bottom - top + 1 };
}

// "BkOriPlusFourEptz": the original takes 0.3 of the width, the four windows 2 by 2 beside it.
function fourWindowCells(box) {
  return {
    original: part(box, 0, 0, 0.3, 1),
    windows: [part(box, 0.3, 0, 0.65, 0.5), part(box, 0.65, 0, 1, 0.5), part(box, 0.3, 0.5, 0.65, 1),
              part(box, 0.65, 0.5, 1, 1)],
  };
}

function fourWindowSectors(screen) {
  const box = inVideo(screen);
  if (!box || box.width < box.height * 3) { return null; }
  const cells = fourWindowCells(box);
  return { box, cells, circle: circleIn(screen, cells.original), sectors: cells.windows.map((c) => sectorAtMiddle(screen, c)) };
}

// A left-button drag through the screen: down, the moves at least 40 ms apart (the modes' pace),
// and up at the last point.
async function drag(port, points) {
  const input = (type, p) => h.screenInput(port, { type, button: 'left', x: p.x, y: p.y });
  assert.deepStrictEqual((await input('down', points[0])).json, { delivered: true });
  for (const p of points.slice(1)) {
    await h.sleep(60);
    await input('move', p);
  }
  await h.sleep(60);
  await input('up', points[points.length - 1]);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Domeview.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so',
                                'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fisheye-layouts-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  const stream = Object.assign({ frameRate: 15, quality: 90 }, PICTURE);
  camera.streams = { main: stream, extra1: stream };
  camera.fisheye = { channel: 0, installKind: INSTALL_KIND };
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile } });
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    let layout = null;
    ok = await h.runChecks([
      ['a simulated fisheye camera live in window 0, dewarping on', async () => {
        await openOneWindow(page, VIDEO);
        const deviceId = await loginDevice(page);
        await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        assert.strictEqual(await page.call('ControlFe', { enable: true }), true);
        await page.until(() => page.events.find((e) => e.event === 'FeInstallMode'), 5000, '"FeInstallMode"');
      }],
      ['"BkOriPlusFourEptz" shows the circle and four views, each in its own sector\'s colour', async () => {
        assert.strictEqual(await page.call('SetFeShowMode', { mode: 'BkOriPlusFourEptz' }), true);
        const screen = await h.waitForScreen(service.port, (s) => {
          layout = fourWindowSectors(s);
          return layout !== null && layout.circle && layout.sectors.join(',') === '0,2,4,6';
        }, 10000);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(layout));
      }],
      ['dragging window 1\'s outline onto sector 2 turns its cell to sector 2\'s colour', async () => {
        const original = layout.cells.original;
        const points = [];
        for (let bearing = 22.5; bearing <= 112.5; bearing += 10) { points.push(circlePoint(original, bearing, 50)); }
        points.push(circlePoint(original, 112.5, 50));
        await drag(service.port, points);
        const screen = await h.waitForScreen(service.port, (s) => {
          layout = fourWindowSectors(s);
          return layout !== null && layout.sectors.join(',') === '2,2,4,6';
        }, 10000);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(layout));
      }],
      ['"BkOriSusPlusFourEptz" shows the floating original while the button is held in a cell', async () => {
        assert.strictEqual(await page.call('SetFeShowMode', { mode: 'BkOriSusPlusFourEptz' }), true);
        let box = null;
        const grid = await h.waitForScreen(service.port, (s) => {
          box = inVideo(s);
          return box !== null && [part(box, 0, 0, 0.5, 0.5), part(box, 0.5, 0, 1, 0.5), part(box, 0, 0.5, 0.5, 1),
                                  part(box, 0.5, 0.5, 1, 1)].map((c) => sectorAtMiddle(s, c)).join(',') === '0,2,4,6';
        }, 10000);
        assert.ok(!grid.error, grid.error + ': ' + JSON.stringify(box));
        const side = Math.min(box.width, box.height) / 3;
        const square = { left: Math.round(box.left + box.width / 2 - side / 2), top: Math.round(box.top + box.height / 2 - side / 2),
                         width: Math.round(side), height: Math.round(side) };
        const inCell = { x: Math.round(box.left + box.width / 8), y: Math.round(box.top + box.height / 8) };
        assert.ok(!circleIn(grid, square), 'no floating view before the press');
        assert.deepStrictEqual((await h.screenInput(service.port, { type: 'down', button: 'left', ...inCell })).json,
                               { delivered: true });
        const shown = await h.waitForScreen(service.port, (s) => circleIn(s, square), 10000);
        await h.screenInput(service.port, { type: 'up', button: 'left', ...inCell });
        assert.ok(!shown.error, shown.error + ': square ' + JSON.stringify(square));
        const hidden = await h.waitForScreen(service.port, (s) => !circleIn(s, square), 10000);
        assert.ok(!hidden.error, hidden.error + ': the release hides it');
      }],
      ['a horizontal drag over "VRPano" shifts its colours', async () => {
        assert.strictEqual(await page.call('SetFeShowMode', { mode: 'VRPano' }), true);
        let before = null;
        let box = null;
        const shown = await h.waitForScreen(service.port, (s) => {
          box = inVideo(s);
          if (!box || box.width < box.height * 3) { return false; }
          before = sectorsAlong(s, box, Math.round(box.top + box.height / 2));
          return before.join(',') === '0,1,2,3,4,5,6,7';
        }, 10000);
        assert.ok(!shown.error, shown.error + ': ' + JSON.stringify(before));
        const y = Math.round(box.top + box.height / 2);
        const points = [];
        for (let x = box.left + 100; x <= box.left + 400; x += 50) { points.push({ x, y }); }
        await drag(service.port, points);
        let after = null;
        const turned = await h.waitForScreen(service.port, (s) => {
          const b = inVideo(s);
          after = b ? sectorsAlong(s, b, Math.round(b.top + b.height / 2)) : [];
          return after.length >= 7 && after[0] !== 0;
        }, 10000);
        assert.ok(!turned.error, turned.error + ': ' + JSON.stringify(after));
      }],
      ['"FtOriPlusThreeEptz": a drag from cell 2 sends the page "DragEptz" for index 3, then its stop', async () => {
        assert.strictEqual(await page.call('ControlFe', { enable: false }), true);
        let box = null;
        const circle = await h.waitForScreen(service.port, (s) => { box = inVideo(s); return box !== null && circleIn(s, box); }, 10000);
        assert.ok(!circle.error, circle.error);
        assert.strictEqual(await page.call('SetFisheyeParams',
                                           { mode: 'FtOriPlusThreeEptz', index: 3, nX: 4096, nY: 4096, hAngle: 0, vAngle: 0 }), true);
        // The camera's circle fills the node; cell 2 is its lower left quarter.
        const from = { x: Math.round(box.left + box.width / 4), y: Math.round(box.top + box.height * 3 / 4) };
        const seen = page.events.length;
        const params = () => page.events.slice(seen).filter((e) => e.event === 'FisheyeParams').map((e) => e.params);
        // The mode takes one move per 40 ms of its own clock: on a busy machine (or a sanitized
        // launcher) moves sent 60 ms apart can reach it together, so the drag goes on, a step at a
        // time, until the page has heard a move (ten steps at most), and then lets go.
        const input = (type, p) => h.screenInput(service.port, { type, button: 'left', x: p.x, y: p.y });
        assert.deepStrictEqual((await input('down', from)).json, { delivered: true });
        let last = from;
        for (let step = 1; step <= 10 && !params().some((p) => p.type === 'DragEptz' && !p.stop); ++step) {
          await h.sleep(60 * h.SLOWDOWN);
          last = { x: from.x + 20 * step, y: from.y + 10 * step };
          await input('move', last);
          await page.until(() => params().find((p) => p.type === 'DragEptz' && !p.stop), 60 * h.SLOWDOWN, 'a move')
            .catch(() => {});
        }
        await h.sleep(60 * h.SLOWDOWN);
        await input('up', last);
        await page.until(() => params().find((p) => p.stop === true), 5000, 'the stop');
        const drags = params().filter((p) => p.type === 'DragEptz');
        const stop = drags.findIndex((p) => p.stop === true);
        assert.ok(stop >= 1, JSON.stringify(page.events.slice(seen)));
        assert.strictEqual(drags[stop].nIndex, 3);
        for (const move of drags.slice(0, stop)) {
          assert.strictEqual(move.nIndex, 3, JSON.stringify(move));
          for (const key of ['left', 'top', 'right', 'bottom']) {
            assert.ok(move[key] >= 0 && move[key] <= 8191, key + ' ' + JSON.stringify(move));
          }
        }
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
