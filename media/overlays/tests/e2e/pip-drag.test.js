// A picture-in-picture inset dragged with the mouse, as a person does it, for each pair that two
// windows shown paired can make of four ("ShowViews" {2, b, 3} for b = 0, 1, 2): window b + 1 an inset in
// the bottom-right corner of window b, both pictures filling their windows (an inset moves only while
// it stays over the large picture). A click on the inset selects it (the first press only selects); a
// drag on it by (-120, -80) on the screen moves the inset's picture by that amount on the screen
// picture, within 2 pixels.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS } = require('../../../../tests/e2e/lib/live');
const { AREA, denseBoxOf, openFourLiveWindows } = require('../../../../tests/e2e/lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// Where window w's picture (its channel's colour) lies within the display.
const pictureOf = (s, w) => denseBoxOf(s, AREA, (p) => h.nearColour(p, CHANNEL_COLOURS[w], 30));

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    const input = (type, x, y) => h.screenInput(service.port, { type, x, y, button: 'left' });
    const small = (b) => b.count > 0 && b.right - b.left < AREA.width / 2 && b.bottom - b.top < AREA.height / 2 &&
                         b.right > AREA.left + AREA.width / 2 && b.bottom > AREA.top + AREA.height / 2;
    const checks = [['four live windows', async () => {
      await openFourLiveWindows(page, service.port);
      assert.strictEqual(await page.call('SetAllVideoDisplayRadio', { mode: 0, width: 0, height: 0 }), true);
    }]];
    for (const begin of [0, 1, 2]) {
      const insetWindow = begin + 1;
      let inset = null;
      checks.push(['{2, ' + begin + ', 3}: window ' + insetWindow + ' an inset in the bottom right of window ' + begin, async () => {
        assert.strictEqual(await page.call('ShowViews', { viewNum: 2, beginIndex: begin, mode: 3 }), true);
        const screen = await h.waitForScreen(service.port, (s) => small(pictureOf(s, insetWindow)), 10000);
        inset = pictureOf(screen, insetWindow);
        assert.ok(!screen.error, 'the inset ' + JSON.stringify(inset));
      }]);
      checks.push(['{2, ' + begin + ', 3}: a click selects the inset, and a drag by (-120, -80) moves it by that on the screen', async () => {
        const x = Math.round((inset.left + inset.right) / 2);
        const y = Math.round((inset.top + inset.bottom) / 2);
        await input('down', x, y);
        await input('up', x, y);
        await h.sleep(300);
        await input('down', x, y);
        for (let i = 1; i <= 6; ++i) { await input('move', x - 20 * i, Math.round(y - 80 * i / 6)); }
        await input('up', x - 120, y - 80);
        const moved = (b) => Math.abs(b.left - (inset.left - 120)) <= 2 && Math.abs(b.top - (inset.top - 80)) <= 2 &&
                             Math.abs(b.right - (inset.right - 120)) <= 2 && Math.abs(b.bottom - (inset.bottom - 80)) <= 2;
        const screen = await h.waitForScreen(service.port, (s) => moved(pictureOf(s, insetWindow)), 10000);
        assert.ok(!screen.error, 'the inset from ' + JSON.stringify(inset) + ' lies at ' + JSON.stringify(pictureOf(screen, insetWindow)));
      }]);
    }
    ok = await h.runChecks(checks);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
