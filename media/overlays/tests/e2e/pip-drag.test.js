// A picture-in-picture inset dragged with the mouse, as a person does it: two live windows shown
// paired ("ShowViews" {2, 0, 3}), window 1 an inset in the bottom-right corner of window 0, both
// pictures filling their windows (an inset moves only while it stays over the large picture). A click
// on the inset selects it (the first press only selects); a drag on it by (-120, -80) on the screen
// moves the inset's picture by that amount on the screen picture, within 2 pixels.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS } = require('../../../../tests/e2e/lib/live');
const { AREA, denseBoxOf, openFourLiveWindows } = require('../../../../tests/e2e/lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// Where window 1's picture (its channel's colour) lies within the display.
const insetOf = (s) => denseBoxOf(s, AREA, (p) => h.nearColour(p, CHANNEL_COLOURS[1], 30));

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    const input = (type, x, y) => h.screenInput(service.port, { type, x, y, button: 'left' });
    let inset = null;
    ok = await h.runChecks([
      ['two live windows shown paired: window 1 an inset in the bottom right of window 0', async () => {
        await openFourLiveWindows(page, service.port);
        assert.strictEqual(await page.call('SetAllVideoDisplayRadio', { mode: 0, width: 0, height: 0 }), true);
        assert.strictEqual(await page.call('ShowViews', { viewNum: 2, beginIndex: 0, mode: 3 }), true);
        const small = (b) => b.count > 0 && b.right - b.left < AREA.width / 2 && b.bottom - b.top < AREA.height / 2 &&
                             b.right > AREA.left + AREA.width / 2 && b.bottom > AREA.top + AREA.height / 2;
        const screen = await h.waitForScreen(service.port, (s) => small(insetOf(s)), 10000);
        inset = insetOf(screen);
        assert.ok(!screen.error, 'the inset ' + JSON.stringify(inset));
      }],
      ['a click selects the inset, and a drag by (-120, -80) moves it by that on the screen', async () => {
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
        const screen = await h.waitForScreen(service.port, (s) => moved(insetOf(s)), 10000);
        assert.ok(!screen.error, 'the inset from ' + JSON.stringify(inset) + ' lies at ' + JSON.stringify(insetOf(screen)));
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
