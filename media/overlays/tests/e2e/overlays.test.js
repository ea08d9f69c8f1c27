// Window operations over live video, seen and touched as a person does it: the page sets up a
// motion-detection grid on a live window and the screen picture shows the grid and the marked cells;
// a super region dragged with the mouse on the screen is reported to the page and framed on the video,
// and one the page places shows while the video is paused;
// a picture the page lays over the video shows there and follows a drag.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { openOneWindow, loginDevice, connectLive } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The video window lies at the page's (0, 0) inside the simulated browser's page, which starts 80
// pixels down the screen; one window fills it.
const AREA = { left: 0, top: 80, width: 640, height: 480 };

const openPage = (port, opened) => h.openPageSession(WebSocket, port, opened, { waitMs: 10000, callMs: 10000 });

const { countPixels } = h;
const isGridGrey = (p) => h.nearColour(p, [200, 200, 200], 30);
const isRed = (p) => p[0] - Math.max(p[1], p[2]) > 60;
const isYellow = (p) => p[0] > 190 && p[1] > 190 && p[2] < 110;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = await openPage(service.port, opened);
    const upper = { left: AREA.left + 20, top: AREA.top + 40, width: AREA.width - 40, height: AREA.height / 2 - 60 };
    const lower = { left: AREA.left + 20, top: AREA.top + AREA.height - 50, width: AREA.width - 40, height: 40 };
    let before = null;
    ok = await h.runChecks([
      ['live video in one window', async () => {
        await openOneWindow(page, { left: 0, top: 0, width: 640, height: 480 });
        const deviceId = await loginDevice(page);
        const player = await connectLive(page, deviceId);
        await page.event('RealTimeVideoStateChanged', (p) => p.state === 1);
        before = await h.waitForScreen(service.port, (s) => countPixels(s, upper, (p) => h.nearColour(p, [24, 64, 120], 30)) > upper.width * upper.height / 3);
        assert.ok(!before.error, 'the channel\'s picture in the window: ' + before.error);
      }],
      ['the motion grid lies over the video with the marked row hatched', async () => {
        assert.strictEqual(await page.call('SetGridNum', { row: 18, col: 22 }), true);
        const rows = Array(17).fill('0').concat(['4194303']).join(':');
        assert.strictEqual(await page.call('CreateFilledGridAreas', { filledData: '1@255-' + rows + ' ' }), true);
        const greyBefore = countPixels(before, upper, isGridGrey);
        const screen = await h.waitForScreen(service.port, (s) => countPixels(s, upper, isGridGrey) > greyBefore + 1500 &&
                                                                  countPixels(s, lower, isRed) > 200);
        assert.ok(!screen.error, screen.error + ': grid pixels ' + countPixels(screen, upper, isGridGrey) + ' (before ' +
                  greyBefore + '), red pixels in the last row ' + countPixels(screen, lower, isRed));
        assert.ok(countPixels(screen, upper, isRed) < 50, 'the unmarked rows are not hatched');
      }],
      ['the grid goes with "SetGridNum" row 0', async () => {
        assert.strictEqual(await page.call('SetGridNum', { row: 0, col: 22 }), true);
        const screen = await h.waitForScreen(service.port, (s) => countPixels(s, lower, isRed) < 20);
        assert.ok(!screen.error, screen.error);
      }],
      ['a super region dragged on the screen is reported and framed', async () => {
        assert.strictEqual(await page.call('SetRegionNum', { regionNum: 1 }), true);
        const from = [AREA.left + 400, AREA.top + 350];
        const to = [AREA.left + 150, AREA.top + 150];
        await h.screenInput(service.port, { type: 'down', x: from[0], y: from[1], button: 'left' });
        await h.screenInput(service.port, { type: 'move', x: 300, y: AREA.top + 250, button: 'left' });
        await h.screenInput(service.port, { type: 'move', x: to[0], y: to[1], button: 'left' });
        await h.screenInput(service.port, { type: 'up', x: to[0], y: to[1], button: 'left' });
        const changed = await page.event('SuperRegionDataChangeded');
        const modified = await page.event('ModifySuperAreaData');
        assert.ok(page.events.indexOf(changed) < page.events.indexOf(modified), 'SuperRegionDataChangeded comes first');
        const r = changed.params;
        assert.ok(r.left < r.right && r.top < r.bottom, 'stored ordered: ' + JSON.stringify(r));
        assert.strictEqual(r.index, 0);
        assert.strictEqual(modified.params.regionIndex, 0);
        const frame = { left: to[0] + 20, top: to[1] - 4, width: from[0] - to[0] - 40, height: 9 };
        const screen = await h.waitForScreen(service.port, (s) => countPixels(s, frame, isYellow) > frame.width);
        assert.ok(!screen.error, screen.error + ': yellow pixels along the top of the region ' + countPixels(screen, frame, isYellow));
      }],
      ['with the video paused, a region the page places shows at once', async () => {
        assert.strictEqual(await page.call('PauseRealPlay', {}), true);
        try {
          // On the 0..8191 grid: the upper right of the window, clear of where the region was.
          assert.strictEqual(await page.call('SetSuperRegionReg', { index: 0, left: 5500, top: 500, right: 7800, bottom: 2500 }), true);
          const top = AREA.top + Math.round(AREA.height * 500 / 8191);
          const edge = { left: AREA.left + 460, top: top - 12, width: 120, height: 40 };
          const screen = await h.waitForScreen(service.port, (s) => countPixels(s, edge, isYellow) > 100);
          assert.ok(!screen.error, screen.error + ': yellow pixels along the top of the placed region ' + countPixels(screen, edge, isYellow));
        } finally {
          await page.call('ResumeRealPlay', {});
        }
      }],
      ['a picture laid over the video shows there, and a press and a drag select and move it', async () => {
        assert.strictEqual(await page.call('RemoveAllArea', {}), true);
        const window = { left: AREA.left + 4, top: AREA.top + 20, width: AREA.width - 8, height: AREA.height - 24 };
        const isBadge = (p) => h.nearColour(p, [230, 40, 200], 40);
        const before = countPixels(await h.screenPicture(service.port), window, isBadge);
        const id = await page.call('AddOneImage', { imageName: 'badge', posX: 4096, posY: 6000, pixelWidth: 1500 });
        assert.ok(id > 0, 'AddOneImage answered ' + id);
        const screen = await h.waitForScreen(service.port, (s) => countPixels(s, window, isBadge) > before + 1000);
        assert.ok(!screen.error, screen.error + ': badge pixels ' + countPixels(screen, window, isBadge));
        // The middle of the badge on the screen.
        let sumX = 0; let sumY = 0; let n = 0;
        for (let y = window.top; y < window.top + window.height; ++y) {
          for (let x = window.left; x < window.left + window.width; ++x) {
            if (isBadge(screen.pixel(x, y))) { sumX += x; sumY += y; ++n; }
          }
        }
        const centre = [Math.round(sumX / n), Math.round(sumY / n)];
        await h.screenInput(service.port, { type: 'down', x: centre[0], y: centre[1], button: 'left' });
        const selected = await page.event('ImageOverlap', (p) => p.id === id && p.Imagestate === 'SelImage');
        await h.screenInput(service.port, { type: 'move', x: centre[0] + 20, y: centre[1], button: 'left' });
        await h.screenInput(service.port, { type: 'move', x: centre[0] + 40, y: centre[1], button: 'left' });
        await h.screenInput(service.port, { type: 'up', x: centre[0] + 40, y: centre[1], button: 'left' });
        const moved = await page.event('ImageOverlap', (p) => p.id === id && p.position[0] > selected.params.position[0]);
        assert.strictEqual(moved.params.position.length, 4);
        assert.strictEqual(await page.call('RemoveAllImage', {}), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
