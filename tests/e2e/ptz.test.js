// PTZ from the page over the WebSocket: the camera of the selected live window moves and stops, a
// preset keeps its position and brings it back, a rectangle dragged on the screen picture reaches
// the page as "PTZLocate" (the band drawn over the video while the mouse moves), and a talk with the
// device starts and stops.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { loginDevice, connectLive, openOneWindow } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The video window covers the page's (0, 0) to (704, 592); the page starts 80 pixels down the
// screen and the window's title strip takes its first 16 rows: the video area is 704 x 576.
const VIDEO_ORIGIN = [0, 96];
const toScreen = (x, y) => ({ x: VIDEO_ORIGIN[0] + x, y: VIDEO_ORIGIN[1] + y });

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 15000 });

// A red band pixel near (x, y) of the video area, allowing for the JPEG picture's blur.
function redNear(screen, x, y) {
  for (let dx = -2; dx <= 2; ++dx) {
    const [r, g, b] = screen.pixel(VIDEO_ORIGIN[0] + x + dx, VIDEO_ORIGIN[1] + y);
    if (r > 150 && g < 110 && b < 110) { return true; }
  }
  return false;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    let deviceId = 0;
    const presets = async () => JSON.parse((await page.call('GetPresetInfo', {})) || '[]');
    ok = await h.runChecks([
      ['a live window of a logged-in device plays', async () => {
        await openOneWindow(page, { left: 0, top: 0, width: 704, height: 592 });
        deviceId = await loginDevice(page);
        const player = await connectLive(page, deviceId);
        await page.until(() => page.events.find((e) => e.event === 'RealTimeVideoStateChanged' && e.params.state === 1), 10000, 'the first picture');
      }],
      ['the camera moves up and stops; a preset keeps its position and brings it back', async () => {
        assert.strictEqual(await page.call('MoveUpwards', { verticalSpeed: 6, flag: true }), true);
        assert.strictEqual(await page.call('MoveUpwards', { verticalSpeed: 6, flag: false }), true);
        assert.strictEqual(await page.call('SetPreset', { index: 3, name: 'Porch' }), true);
        const porch = (await presets()).find((p) => p.Index === 3);
        assert.ok(porch, 'the preset list: ' + JSON.stringify(await presets()));
        assert.strictEqual(porch.Name, 'Porch');
        assert.strictEqual(porch.Position[1], 6, 'the camera was tilted up by the move: ' + JSON.stringify(porch));
        assert.strictEqual(await page.call('MoveLower', { verticalSpeed: 2, flag: true }), true);
        assert.strictEqual(await page.call('MoveLower', { verticalSpeed: 2, flag: false }), true);
        assert.strictEqual(await page.call('GotoPreset', { index: 3, nSpeed: 4 }), true);
        assert.strictEqual(await page.call('GotoPreset', { index: 9, nSpeed: 4 }), false, 'no preset 9');
        assert.strictEqual(await page.call('RemovePreset', { index: 3 }), true);
        assert.ok(!(await presets()).find((p) => p.Index === 3), 'removed');
      }],
      ['a rectangle dragged over the video reaches the page as "PTZLocate"', async () => {
        assert.strictEqual(await page.call('ActivePTZLocate', { enable: true }), true);
        const input = (type, x, y) => h.screenInput(service.port, Object.assign({ type, button: 'left' }, toScreen(x, y)));
        assert.deepStrictEqual((await input('down', 100, 80)).json, { delivered: true });
        await input('move', 150, 120);
        await input('move', 352, 288);
        const banded = await h.waitForScreen(service.port, (s) => redNear(s, 352, 200) && redNear(s, 100, 200));
        assert.ok(!banded.error, banded.error + ': the band is not drawn over the video');
        await input('up', 352, 288);
        const located = await page.until(() => page.events.find((e) => e.event === 'PTZLocate'), 5000, 'PTZLocate');
        assert.deepStrictEqual(located.params, { left: 1163, top: 1137, right: 4095, bottom: 4095, direction: 1 });
        const cleared = await h.waitForScreen(service.port, (s) => !redNear(s, 352, 200));
        assert.ok(!cleared.error, cleared.error + ': the band stays after the page has the rectangle');
        assert.strictEqual(await page.call('ActivePTZLocate', { enable: false }), true);
      }],
      ['a talk with the device starts and stops', async () => {
        assert.strictEqual(await page.call('StartIntercom', { deviceID: deviceId }), deviceId);
        assert.strictEqual(await page.call('StartIntercom', { deviceID: deviceId }), deviceId);
        assert.strictEqual(await page.call('SetTransferMode', { deviceID: deviceId, transferMode: true }), true);
        assert.strictEqual(await page.call('StopIntercom', { deviceID: deviceId }), true);
        assert.strictEqual(await page.call('StopIntercom', { deviceID: deviceId + 1000 }), false);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
