// Keep regions end to end, as a page does it over the WebSocket: live video of a simulated device
// in the selected window, a keep region activated on it, a rectangle drawn with the mouse on the
// screen picture, its "KeepRegionInfo" on the 0..8191 grid, the green outline over the device's
// picture for the keep time and the picture without it afterwards.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { openOneWindow, loginDevice, connectLive, firstPictureShown, sourceSizeHeard } = require('./lib/live');
const { mouse, stablePictureRect, toGrid, assertGridNear } = require('./lib/rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const GREEN = [0, 255, 0];
const KEEP_MS = 1500;

// The share of points along a segment of the screen that show the keep region's green.
function greenShare(screen, from, to) {
  let near = 0;
  const count = 20;
  for (let i = 1; i < count; ++i) {
    const x = Math.round(from[0] + (to[0] - from[0]) * i / count);
    const y = Math.round(from[1] + (to[1] - from[1]) * i / count);
    if (h.nearColour(screen.pixel(x, y), GREEN, 60)) { ++near; }
  }
  return near / (count - 1);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket);
    const port = service.port;
    let rect = null;
    const from = () => [rect.left + 100, rect.top + 80];
    const to = () => [rect.left + 300, rect.top + 220];
    const topEdge = (s) => greenShare(s, [from()[0], from()[1]], [to()[0], from()[1]]);
    ok = await h.runChecks([
      ['a simulated device live in the selected window', async () => {
        await openOneWindow(page, VIDEO);
        const deviceId = await loginDevice(page);
        const player = await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        rect = await stablePictureRect(port, { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height }, 300, sourceSizeHeard(page.events));
      }],
      ['the keep time and the keep region of the window', async () => {
        assert.strictEqual(await page.call('SetKeepRegionTime', { time: 0, nViewIndex: 0 }), false);
        assert.strictEqual(await page.call('SetKeepRegionTime', { time: KEEP_MS, nViewIndex: 0 }), true);
        assert.strictEqual(await page.call('ActiveKeepRegion', { enable: true, nViewIndex: 0 }), true);
      }],
      ['a rectangle drawn with the mouse is reported on the grid and shown in green', async () => {
        await mouse(port, 'down', ...from());
        for (let i = 1; i <= 5; ++i) {
          await mouse(port, 'move', Math.round(from()[0] + 200 * i / 5), Math.round(from()[1] + 140 * i / 5));
        }
        await mouse(port, 'up', ...to());
        const info = await page.until(() => page.events.find((e) => e.event === 'KeepRegionInfo'), 5000, 'KeepRegionInfo');
        const p = info.params;
        const live = page.events.find((e) => e.event === 'StateChanged' && e.params.state === 1);
        assert.strictEqual(p.winID, live.params.winID, 'the window of the live video');
        assert.strictEqual(p.channelID, 0);
        assertGridNear([[p.left, p.top], [p.right, p.bottom]], [toGrid(rect, ...from()), toGrid(rect, ...to())], rect, 'the kept corners');
        const shown = await h.waitForScreen(port, (s) => topEdge(s) > 0.8);
        assert.ok(!shown.error, shown.error + ': the green top edge over the picture');
        assert.ok(greenShare(shown, [from()[0], from()[1] + 2], [from()[0], to()[1] - 2]) > 0.5 ||
                  greenShare(shown, [from()[0] + 1, from()[1] + 2], [from()[0] + 1, to()[1] - 2]) > 0.5, 'the green left edge');
      }],
      ['after the keep time the picture is shown without the rectangle', async () => {
        const cleared = await h.waitForScreen(port, (s) => topEdge(s) < 0.2, KEEP_MS + 10000);
        assert.ok(!cleared.error, cleared.error + ': the rectangle is still shown');
        assert.strictEqual(page.events.filter((e) => e.event === 'KeepRegionInfo').length, 1);
        assert.strictEqual(await page.call('ActiveKeepRegion', { enable: false, nViewIndex: 0 }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
