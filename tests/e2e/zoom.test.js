// The digital zoom over the WebSocket: a page switches it on for a live window, a band dragged on the
// screen picture (injected mouse input) makes the window show that part of the picture enlarged, and
// "ResetEnlargingArea" brings the whole picture back.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { CHANNEL_COLOURS, loginDevice, connectLive, openOneWindow } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The video window covers the page's (0, 0) to (704, 592); the page starts 80 pixels down the
// screen and the window's title strip takes its first 16 rows: the video area is 704 x 576.
const VIDEO_ORIGIN = [0, 96];
const VIDEO_SIZE = [704, 576];
const toScreen = (x, y) => ({ x: VIDEO_ORIGIN[0] + x, y: VIDEO_ORIGIN[1] + y });

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 15000 });

// The share of the video area's sample points that show the frame's white text, and that show its
// channel background. The device writes its address and channel small in the upper left corner.
function shares(screen) {
  let white = 0;
  let background = 0;
  let all = 0;
  for (let y = 4; y < VIDEO_SIZE[1] - 4; y += 8) {
    for (let x = 4; x < VIDEO_SIZE[0] - 4; x += 8) {
      ++all;
      const pixel = screen.pixel(VIDEO_ORIGIN[0] + x, VIDEO_ORIGIN[1] + y);
      if (pixel.every((value) => value > 190)) { ++white; }
      if (h.nearColour(pixel, CHANNEL_COLOURS[0], 30)) { ++background; }
    }
  }
  return { white: white / all, background: background / all };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    let whole = null;
    ok = await h.runChecks([
      ['a live window of a logged-in device plays', async () => {
        await openOneWindow(page, { left: 0, top: 0, width: 704, height: 592 });
        const deviceId = await loginDevice(page);
        const player = await connectLive(page, deviceId);
        await page.until(() => page.events.find((e) => e.event === 'RealTimeVideoStateChanged' && e.params.state === 1), 10000, 'the first picture');
        const screen = await h.waitForScreen(service.port, (s) => shares(s).background > 0.6);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(shares(screen)));
        whole = shares(screen);
      }],
      ['a band over the corner with the device\'s text shows that part enlarged', async () => {
        assert.strictEqual(await page.call('ActivateLocalEnlarging', {}), true);
        const input = (type, x, y) => h.screenInput(service.port, Object.assign({ type, button: 'left' }, toScreen(x, y)));
        assert.deepStrictEqual((await input('down', 0, 0)).json, { delivered: true });
        await input('move', 20, 10);
        await input('move', 180, 50);
        await input('up', 180, 50);
        const zoomed = await page.until(() => page.events.find((e) => e.event === 'LocalEnlarge'), 5000, 'LocalEnlarge');
        const region = zoomed.params.region;
        assert.ok(region.left === 0 && region.top === 0 && region.right < 8191 / 3 && region.bottom < 8191 / 3,
                  'the upper left part of the picture: ' + JSON.stringify(zoomed.params));
        // The text, small in the whole picture, now covers a good part of the window.
        const screen = await h.waitForScreen(service.port, (s) => shares(s).white > Math.max(whole.white * 4, 0.015));
        assert.ok(!screen.error, screen.error + ': white ' + shares(screen).white.toFixed(3) + ' against ' + whole.white.toFixed(3));
      }],
      ['"ResetEnlargingArea" shows the whole picture again', async () => {
        assert.strictEqual(await page.call('ResetEnlargingArea', { nodeIndex: 0 }), true);
        const screen = await h.waitForScreen(service.port, (s) => shares(s).white < whole.white * 2 + 0.005 && shares(s).background > 0.6);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(shares(screen)) + ' against ' + JSON.stringify(whole));
        assert.strictEqual(await page.call('DeactivateLocalEnlarging', { nodeIndex: 0 }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
