// Device tools over a live window, seen from the page: a Node.js `ws` client logs in to the simulated
// thermal camera, plays its first channel, and with the mouse on the screen picture reads the
// temperature of a clicked point, places stereo calibration points, and shows the aiming grid; and it
// talks to the camera's serial port, which echoes what it gets.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { openOneWindow, loginDevice, connectLive } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The video window covers the page's (0, 0) to (704, 592); the page starts 80 pixels down the
// screen and the window's title strip takes its first 16 rows: the video area is 704 x 576.
const VIDEO_ORIGIN = [0, 96];
const toScreen = (x, y) => ({ x: VIDEO_ORIGIN[0] + x, y: VIDEO_ORIGIN[1] + y });

function pageOf(socket) {
  const replies = new Map();
  const events = [];
  let nextId = 1;
  socket.on('message', (data) => {
    const message = JSON.parse(h.decode(Buffer.from(data)));
    if (typeof message.event === 'string') { events.push(message); } else { replies.set(message.id, message); }
  });
  async function waitFor(test, timeoutMs, what) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = test();
      if (value !== undefined) { return value; }
      if (Date.now() > end) { throw new Error('waited ' + timeoutMs + ' ms for ' + what); }
      await h.sleep(20);
    }
  }
  async function call(method, params) {
    const id = nextId++;
    socket.send(h.encode(JSON.stringify({ method, params, id })), { binary: false });
    const reply = await waitFor(() => replies.get(id), 15000, method);
    assert.ok('result' in reply, method + ' answered ' + JSON.stringify(reply));
    return reply.result;
  }
  const eventsOf = (name) => events.filter((e) => e.event === name);
  return { call, waitFor, eventsOf };
}

// Whether a pixel of that colour lies near (x, y) of the video area, allowing for the JPEG's blur.
function colourNear(screen, x, y, colour, spread = 2) {
  for (let dy = -spread; dy <= spread; ++dy) {
    for (let dx = -spread; dx <= spread; ++dx) {
      if (h.nearColour(screen.pixel(VIDEO_ORIGIN[0] + x + dx, VIDEO_ORIGIN[1] + y + dy), colour, 60)) { return true; }
    }
  }
  return false;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  try {
    const page = pageOf((await h.openPageClient(WebSocket, service.port, opened)).socket);
    const input = (type, x, y, button = 'left') => h.screenInput(service.port, Object.assign({ type, button }, toScreen(x, y)));
    const click = async (x, y) => { await input('down', x, y); await input('up', x, y); };
    ok = await h.runChecks([
      ['a live window of the thermal camera plays', async () => {
        await openOneWindow(page, { left: 0, top: 0, width: 704, height: 592 });
        const deviceId = await loginDevice(page);
        const player = await connectLive(page, deviceId);
        await page.waitFor(() => page.eventsOf('RealTimeVideoStateChanged').find((e) => e.params.state === 1), 10000, 'the first picture');
      }],
      ['a click in the middle of the picture reads the temperature there', async () => {
        assert.strictEqual(await page.call('EnableCheck', { bFlag: true }), true);
        await click(352, 288);
        const temper = await page.waitFor(() => page.eventsOf('PointTemper')[0], 10000, 'PointTemper');
        // The device's 4 x 4 temperature cells: the grid point (4095, 4095) lies in row 1, column 1.
        assert.deepStrictEqual(temper.params, { Temper: '36.6\u2103' });
        await click(700, 570);
        const corner = await page.waitFor(() => page.eventsOf('PointTemper')[1], 10000, 'a second PointTemper');
        assert.deepStrictEqual(corner.params, { Temper: '22.2\u2103' });
        assert.strictEqual(await page.call('EnableCheck', { bFlag: false }), true);
        await click(352, 288);
        await h.sleep(200);
        assert.strictEqual(page.eventsOf('PointTemper').length, 2, 'switched off');
      }],
      ['the serial port takes hexadecimal bytes and text and echoes them', async () => {
        assert.strictEqual(await page.call('CreateTransComChannel', { comType: 10 * 65536, baudrate: 9600, databits: 8, stopbits: 1, parity: 0 }), 0,
                           'beyond the ten channel slots');
        const handle = await page.call('CreateTransComChannel', { comType: 1, baudrate: 9600, databits: 8, stopbits: 1, parity: 0 });
        assert.ok(handle > 0, 'CreateTransComChannel answered ' + handle);
        assert.strictEqual(await page.call('CreateTransComChannel', { comType: 2, baudrate: 9600, databits: 8, stopbits: 1, parity: 0 }), handle,
                           'the same slot');
        assert.strictEqual(await page.call('SendTransComData', { Trans232Handle: handle, pBuf: '1A2', nLen: 0 }), true);
        const bytes = await page.waitFor(() => page.eventsOf('TransComDataInfo')[0], 10000, 'TransComDataInfo');
        assert.deepStrictEqual(bytes.params, { channel: handle, data: '\u001a\u0002' });
        assert.strictEqual(await page.call('SendTransComData', { Trans232Handle: handle, pBuf: 'gate \u4e2d\u6587', nLen: 1 }), true);
        const text = await page.waitFor(() => page.eventsOf('TransComDataInfo')[1], 10000, 'the echoed text');
        assert.deepStrictEqual(text.params, { channel: handle, data: 'gate \u4e2d\u6587' });
        assert.strictEqual(await page.call('DestroyTransComChannel', { Trans232Handle: handle }), true);
        assert.strictEqual(await page.call('DestroyTransComChannel', { Trans232Handle: 0 }), false);
      }],
      ['two stereo calibration points are placed with the mouse and reported on the grid', async () => {
        assert.strictEqual(await page.call('SetCalbrationNumType', { Num: 2, Type: 1 }), true);
        await click(176, 144);
        await click(528, 432);
        const placed = await page.waitFor(() => page.eventsOf('SteroCalibrationData')[0], 10000, 'SteroCalibrationData');
        const points = placed.params.SteroCalibrationData.map(([x, y]) => [Math.round(x), Math.round(y)]);
        assert.deepStrictEqual(points, [[2048, 2048], [6143, 6143]]);
        // The point placed last is the current one, a yellow cross; the other is blue.
        const crosses = await h.waitForScreen(service.port, (s) => colourNear(s, 528 + 14, 432, [255, 255, 0]) && colourNear(s, 176 + 14, 144, [0, 0, 255]));
        assert.ok(!crosses.error, crosses.error + ': the points are not drawn');
        assert.strictEqual(await page.call('ClearAllCalbrarionConfig', {}), true);
        const cleared = await h.waitForScreen(service.port, (s) => !colourNear(s, 528 + 14, 432, [255, 255, 0]));
        assert.ok(!cleared.error, cleared.error + ': the points stay after clearing');
      }],
      ['the aiming grid is laid over the window and taken away', async () => {
        // The grid's green (0, 255, 159) on the picture, as a JPEG of a thin line keeps it.
        const lineNear = (s, x, y) => [-1, 0, 1].some((dx) => {
          const [r, g, b] = s.pixel(VIDEO_ORIGIN[0] + x + dx, VIDEO_ORIGIN[1] + y);
          return g > 190 && r < 100 && b > 100 && b < 230;
        });
        assert.strictEqual(await page.call('NetShowMode', { nMode: 3 }), true);
        // Vertical lines at 4095.5 + 819 and 4095.5 - 2 * 819 of 8191 across 704 pixels.
        const shown = await h.waitForScreen(service.port, (s) => lineNear(s, 422, 60) && lineNear(s, 211, 150));
        assert.ok(!shown.error, shown.error + ': no grid lines');
        assert.strictEqual(await page.call('ActiveBluePoint', { enable: true }), true);
        await input('down', 300, 200);
        await input('move', 340, 260);
        await input('up', 340, 260);
        // The reference point: a blue box around the middle of the drag.
        const placed = await h.waitForScreen(service.port, (s) => colourNear(s, 320 - 3, 228, [0, 0, 255], 1));
        assert.ok(!placed.error, placed.error + ': no reference point');
        assert.strictEqual(await page.call('NetShowMode', { nMode: 0 }), true);
        const gone = await h.waitForScreen(service.port, (s) => !lineNear(s, 422, 60) && !lineNear(s, 211, 150));
        assert.ok(!gone.error, gone.error + ': the grid stays');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
