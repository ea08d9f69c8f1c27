// The heat-map element over live video, as a page uses it over the WebSocket: four live windows,
// window 2 selected, "EnableHeatMap" switched on, and double clicks sent through the simulated
// screen that take window 2 to full screen and back, seen in the screen picture.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, shareOfColour, waitForChannelPictures } = require('../../../../tests/e2e/lib/live');
const { openFourLiveWindows } = require('../../../../tests/e2e/lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The video window in page coordinates; the simulated browser's page starts 80 pixels down.
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
const SCREEN = { left: 0, top: 0, width: 1920, height: 1080 };

// The middle of window `node`'s picture in a 2 x 2 grid over `area`.
function middleOf(area, node) {
  return { x: Math.round(area.left + (node % 2 + 0.5) * area.width / 2),
           y: Math.round(area.top + (Math.floor(node / 2) + 0.6) * area.height / 2) };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 15000 });
    const fullScreenOfTwo = (s) => shareOfColour(s, SCREEN, 2, CHANNEL_COLOURS[2]) > 0.4;
    ok = await h.runChecks([
      ['four live windows show their channels', async () => {
        await openFourLiveWindows(page, service.port);
      }],
      ['window 2 selected by a click, the heat map switched on', async () => {
        const point = middleOf(AREA, 2);
        await h.screenInput(service.port, { type: 'down', x: point.x, y: point.y, button: 'left' });
        await h.screenInput(service.port, { type: 'up', x: point.x, y: point.y, button: 'left' });
        await page.event('SelectedView', (p) => p.nodeIndex === 2);
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: true }), true);
      }],
      ['a double click on window 2 takes it to full screen', async () => {
        const point = middleOf(AREA, 2);
        assert.deepStrictEqual((await h.screenInput(service.port, { type: 'dblclick', x: point.x, y: point.y })).json,
                               { delivered: true });
        await page.event('VideoShowMode', (p) => p.videoShowMode === 'fullScreen');
        const shown = await h.waitForScreen(service.port, fullScreenOfTwo);
        assert.ok(!shown.error, shown.error + ': share of channel 2 ' + shareOfColour(shown, SCREEN, 2, CHANNEL_COLOURS[2]));
      }],
      ['a second double click on it restores the grid in the page', async () => {
        const point = middleOf(SCREEN, 2);
        assert.deepStrictEqual((await h.screenInput(service.port, { type: 'dblclick', x: point.x, y: point.y })).json,
                               { delivered: true });
        await page.event('VideoShowMode', (p) => p.videoShowMode === 'exitFullScreen');
        const seen = await waitForChannelPictures(service.port, AREA, 15000);
        assert.ok(!seen.error, seen.error + '; shares of the channel colours: ' + seen.shares);
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: false }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
