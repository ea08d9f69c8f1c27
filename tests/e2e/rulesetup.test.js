// Analysis rules end to end over the WebSocket: the simulated device live in the selected window,
// configuration on through the display's mode, a crossing line added and drawn with the mouse on
// the screen picture, shown in yellow over the device's picture; the rule loaded from a
// configuration is shown in blue, and deleting it takes it off the picture. (The engine's results
// are page listener events, which only the page host delivers.)
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { openOneWindow, loginDevice, connectLive, firstPictureShown, sourceSizeHeard } = require('./lib/live');
const { mouse, drag, YELLOW, stablePictureRect } = require('./lib/rules');
const { BLUE, lineShare, engineGrid, crossingLine } = require('./lib/analysis-rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
// The display's tool strip lies above its window.
const STRIP = 16;
const WINDOW = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top + STRIP, width: VIDEO.width, height: VIDEO.height - STRIP };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulesetup.so', 'Ruledraw.so', 'Scenekit.so', 'Sdkshelf/Wirelink.so',
                                'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket);
    const port = service.port;
    const from = [WINDOW.left + 160, WINDOW.top + 120];
    const to = [WINDOW.left + 480, WINDOW.top + 340];
    const along = (colour) => (s) => lineShare(s, from, to, colour);
    let picture = null;
    ok = await h.runChecks([
      ['the simulated device live in the selected window', async () => {
        await openOneWindow(page, VIDEO);
        const deviceId = await loginDevice(page);
        await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        picture = await stablePictureRect(port, { left: WINDOW.left, top: WINDOW.top, width: WINDOW.width, height: WINDOW.height }, 300, sourceSizeHeard(page.events));
      }],
      ['configuration on through the display mode, with the engine loaded', async () => {
        assert.strictEqual(await page.call('SetModuleMode', { nMode: 2 }), true);
        assert.strictEqual(await page.call('GetLoadIvsState', {}), true);
      }],
      ['a crossing line added and drawn with the mouse shows in yellow over the picture', async () => {
        assert.strictEqual(await page.call('AddShape', { type: 2, shapeType: 'CrossLineDetection', name: 'L1', direct: 0, ptzID: 0 }), true);
        await drag(port, from, to);
        await mouse(port, 'down', to[0], to[1], 'right');
        await mouse(port, 'up', to[0], to[1], 'right');
        const screen = await h.waitForScreen(port, (s) => along(YELLOW)(s) > 0.7);
        assert.ok(!screen.error, screen.error + ': the yellow line from ' + from + ' to ' + to + ' (' + along(YELLOW)(screen).toFixed(2) + ')');
      }],
      ['the rule loaded from a configuration shows in blue where it was drawn', async () => {
        const config = crossingLine('L1', engineGrid(picture, from), engineGrid(picture, to));
        assert.strictEqual(await page.call('SetRulesetup', { config, type: 2 }), true);
        const screen = await h.waitForScreen(port, (s) => along(BLUE)(s) > 0.7);
        assert.ok(!screen.error, screen.error + ': the blue line (' + along(BLUE)(screen).toFixed(2) + ', pixel ' +
                  screen.pixel(Math.round((from[0] + to[0]) / 2), Math.round((from[1] + to[1]) / 2)) + ')');
      }],
      ['deleting the rule takes it off the picture', async () => {
        assert.strictEqual(await page.call('DeleteShape', { name: 'L1' }), true);
        const screen = await h.waitForScreen(port, (s) => along(BLUE)(s) < 0.1 && along(YELLOW)(s) < 0.1);
        assert.ok(!screen.error, screen.error + ': the line is still shown (' + along(BLUE)(screen).toFixed(2) + ')');
      }],
      ['configuration off: the rule methods still answer, a configuration is refused', async () => {
        assert.strictEqual(await page.call('SetModuleMode', { nMode: 1 }), true);
        assert.strictEqual(await page.call('SetRulesetup', { config: '[]', type: 2 }), false);
        assert.strictEqual(await page.call('SetLineProperty', { name: 'L1', pen: 1, color: 255, width: 2 }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
