// An older page over the WebSocket draws on live video through the rule shape editor: a region
// clip of 1280 x 720 picture pixels centred over a 1920 x 1080 picture and moved with the mouse,
// then a polygon made with the older analysis-shape methods, drawn by clicks and a right press,
// and read back by its number. The bus hands no text to the adaptor, so the page hears the
// editor's own "VideoAnalyzeConfig".
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { ShapePage, mouse, drag, stablePictureRect, toGrid, assertGridNear } = require('./lib/rules');
const { sourceSizeHeard } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const DEVICE_IP = '192.168.1.108';

// Whether most columns between grid x `left` and `right` show a bright line within two rows of
// grid row `y` of the picture (the screen's JPEG washes a thin line out towards white).
function gridEdgeShown(screen, rect, left, right, y) {
  const row = rect.top + Math.round(y * rect.height / 8191);
  let near = 0;
  const count = 20;
  for (let i = 1; i < count; ++i) {
    const x = Math.round(rect.left + (left + (right - left) * i / count) * rect.width / 8191);
    let found = false;
    for (let dy = -2; dy <= 2 && !found; ++dy) {
      const [red, green] = screen.pixel(x, row + dy);
      found = red > 150 && green > 150;
    }
    if (found) { ++near; }
  }
  return near / (count - 1) > 0.7;
}

class Page extends ShapePage {
  // The raw reply of a call, for answers that are no result.
  async reply(method, params) {
    const id = this.nextId++;
    this.socket.send(h.encode(JSON.stringify({ method, params, id })), { binary: false });
    return this.until(() => this.replies.get(id), 10000, 'the reply to ' + method);
  }
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Tilebridge.so', 'Sdkshelf/Wirelink.so',
                                'Sdkshelf/Reelcast.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'older-shapes-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE_IP);
  camera.streams = Object.assign({}, camera.streams, { main: { width: 1920, height: 1080, frameRate: 10, quality: 60 } });
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile } });
  const port = service.port;
  const opened = [];
  let ok = false;
  try {
    const page = new Page((await h.openPageClient(WebSocket, port, opened)).socket, { callMs: 30000 });
    let rect = null;
    let clip = null;
    ok = await h.runChecks([
      ['before "gen4.0" the region clip answers and the older shape methods are unknown', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        const unknown = await page.reply('EnableVideoAnalyseModule', { flag: true });
        assert.strictEqual(unknown.ExceptionCode, 1, JSON.stringify(unknown));
        const clipReply = await page.reply('RegionClip', { width: 0, height: 0, left: 0, top: 0, right: 0, buttom: 0 });
        assert.strictEqual(clipReply.result, -1, JSON.stringify(clipReply));
      }],
      ['the older page logs in and shows the device\'s 1920 x 1080 picture', async () => {
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetWebType', { info: 'gen4.0' }), true);
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        assert.strictEqual(await page.call('LoginDeviceEx', { ip: DEVICE_IP, port: 37777, username: 'admin',
                                                             password: 'admin123', specCap: 0 }), 0);
        assert.strictEqual(await page.call('ConnectRealVideo', { channel: 0, stream: 0 }), true);
        rect = await stablePictureRect(port, { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height }, 300, sourceSizeHeard(page.events));
        // Letterboxed at 16 : 9.
        assert.ok(Math.abs(rect.width / rect.height - 16 / 9) < 0.1, 'the picture at ' + JSON.stringify(rect));
      }],
      ['a region clip of 1280 x 720 is centred over the picture and shows its outline', async () => {
        const before = page.shapeEvents().length;
        assert.strictEqual(await page.call('RegionClip', { width: 1280, height: 720, left: 0, top: 0, right: 0, buttom: 0 }), 0);
        const event = await page.nextShapeEvent(before, 'the loaded clip', 10000);
        assert.strictEqual(event.markedName, 'clipShape');
        // Two thirds of the picture about its middle, on the grid.
        const [[x0, y0], [x1, y1]] = event.data;
        for (const [value, expected] of [[x0, 1365], [y0, 1365], [x1, 6826], [y1, 6826]]) {
          assert.ok(Math.abs(value - expected) <= 120, 'the clip\'s corners: ' + JSON.stringify(event.data));
        }
        clip = event.data;
        const screen = await h.waitForScreen(port, (s) => gridEdgeShown(s, rect, x0, x1, y0) && gridEdgeShown(s, rect, x0, x1, y1));
        assert.ok(!screen.error, screen.error + ': the clip\'s top and bottom edges over the picture');
      }],
      ['a drag of the clip moves it, as the editor tells the page under the marked name "clipShape"', async () => {
        const before = page.shapeEvents().length;
        const centre = [rect.left + rect.width / 2, rect.top + rect.height / 2].map(Math.round);
        await drag(port, centre, [centre[0] - 40, centre[1] - 20]);
        const event = await page.nextShapeEvent(before, 'the moved clip', 10000);
        assert.strictEqual(event.markedName, 'clipShape');
        const moved = [[clip[0][0], clip[0][1]], [clip[1][0], clip[1][1]]].map(([x, y]) => [
          x - Math.round(40 * 8191 / rect.width), y - Math.round(20 * 8191 / rect.height)]);
        assertGridNear(event.data, moved, rect, 'the moved clip');
      }],
      ['a call without a size takes the clip away', async () => {
        assert.strictEqual(await page.call('RegionClip', { width: 0, height: 0, left: 0, top: 0, right: 0, buttom: 0 }), -1);
      }],
      ['the older methods make a container and a polygon, drawn by clicks and a right press', async () => {
        assert.strictEqual(await page.call('EnableVideoAnalyseModule', { flag: true }), true);
        assert.strictEqual(await page.call('CreateMainVideoAnalyseShape', { winID: 0, eventName: 'Cross', shapeType: 'Polygon',
                                                                           makedName: 'Polygon', data: '', param: '' }), 1);
        const corners = [[120, 60], [420, 80], [400, 300], [140, 280]]
          .map(([x, y]) => [rect.left + Math.round(x * rect.width / 640), rect.top + Math.round(y * rect.height / 360)]);
        const before = page.shapeEvents().length;
        for (const [x, y] of corners) {
          await mouse(port, 'down', x, y);
          await mouse(port, 'up', x, y);
        }
        await mouse(port, 'down', corners[2][0], corners[2][1], 'right');
        await mouse(port, 'up', corners[2][0], corners[2][1], 'right');
        const event = await page.until(() => page.shapeEvents().slice(before).find((e) => e.shapeID === '1' && e.curState === 3),
                                       10000, 'the finished polygon');
        assert.strictEqual(event.eventName, 'Cross');
        assert.strictEqual(event.shapeType, 'Polygon');
        assertGridNear(event.data, corners.map(([x, y]) => toGrid(rect, x, y)), rect, 'the polygon\'s corners');
        const config = JSON.parse(await page.call('GetVideoAnalyseShapeConfigData', { shapeID: 1 }));
        assert.deepStrictEqual(config, { Polygon: event.data });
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
