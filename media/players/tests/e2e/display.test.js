// The multi-window display seen from the page: a Node.js `ws` client makes the plugin window and a
// display of video windows, arranges and selects them, and reads the screen picture to see them.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, DEVICE } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The video window lies at the page's (10, 20) inside the simulated browser's page, which starts
// 80 pixels down the screen.
const ORIGIN = [10, 100];
const AREA = [640, 480];
const STRIP = [65, 65, 65];
const VIDEO = [4, 4, 4];

const openPage = (port, opened) => h.openPageSession(WebSocket, port, opened, { waitMs: 10000, callMs: 15000 });

// The centre of the strip and of the video area of cell `index` in a grid of `columns`.
function cellPoints(index, columns, rows) {
  const w = AREA[0] / columns;
  const hgt = AREA[1] / rows;
  const left = ORIGIN[0] + Math.trunc(w * (index % columns));
  const top = ORIGIN[1] + Math.trunc(hgt * Math.trunc(index / columns));
  return { strip: [left + Math.trunc(w / 2), top + 10], video: [left + Math.trunc(w / 2), top + Math.trunc(hgt / 2) + 8] };
}

function showsGrid(screen, columns, rows) {
  for (let i = 0; i < columns * rows; ++i) {
    const { strip, video } = cellPoints(i, columns, rows);
    if (!h.nearColour(screen.pixel(...strip), STRIP) || !h.nearColour(screen.pixel(...video), VIDEO)) { return false; }
  }
  return true;
}

function describeGrid(screen, columns, rows) {
  const seen = [];
  for (let i = 0; i < columns * rows; ++i) {
    const { strip, video } = cellPoints(i, columns, rows);
    seen.push(i + ': strip ' + screen.pixel(...strip) + ' video ' + screen.pixel(...video));
  }
  return seen.join('; ');
}

async function openDisplay(port, opened, count) {
  const page = await openPage(port, opened);
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 10, top: 20, width: AREA[0], height: AREA[1] }), true);
  assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: count }), true);
  return page;
}

async function main() {
  const out = h.requireInstall();
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  try {
    const checks = [
      ['four windows: distinct ids, a second request refused, drawn at the layout\'s places', async () => {
        const page = await openDisplay(service.port, opened, 4);
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), false);
        const ids = [];
        for (let node = 0; node < 4; ++node) {
          ids.push(await page.call('GetWinID', { nodeIndex: node, viewIndex: 0 }));
          ids.push(await page.call('GetWinID', { nodeIndex: node, viewIndex: 1 }));
        }
        assert.strictEqual(new Set(ids).size, 8, 'ids ' + ids);
        assert.ok(ids.every((id) => id > 0), 'ids ' + ids);
        assert.strictEqual(await page.call('GetSelectedWinID', {}), ids[0]);
        const shown = await h.waitForScreen(service.port, (s) => showsGrid(s, 2, 2));
        assert.ok(!shown.error, shown.error + ': ' + describeGrid(shown, 2, 2));
        assert.ok(h.nearColour(shown.pixel(ORIGIN[0] + AREA[0] + 40, 300), [200, 214, 232]), 'page beside the display');
      }],
      ['nine windows shown, then four again; a click selects a window and the screen follows', async () => {
        const page = await openDisplay(service.port, opened, 9);
        let shown = await h.waitForScreen(service.port, (s) => showsGrid(s, 3, 3));
        assert.ok(!shown.error, shown.error + ': ' + describeGrid(shown, 3, 3));
        assert.strictEqual(await page.call('ShowViews', { viewNum: 4, beginIndex: 0, mode: 1 }), true);
        shown = await h.waitForScreen(service.port, (s) => showsGrid(s, 2, 2));
        assert.ok(!shown.error, shown.error + ': ' + describeGrid(shown, 2, 2));
        assert.strictEqual(await page.call('ShowViews', { viewNum: 9, beginIndex: 0, mode: 1 }), true);
        shown = await h.waitForScreen(service.port, (s) => showsGrid(s, 3, 3));
        assert.ok(!shown.error, shown.error + ': ' + describeGrid(shown, 3, 3));
        assert.strictEqual(await page.call('SetVisibleViews', { viewNum: 4, beginIndex: 0 }), true);
        shown = await h.waitForScreen(service.port, (s) => showsGrid(s, 2, 2));
        assert.ok(!shown.error, shown.error + ': ' + describeGrid(shown, 2, 2));

        // A press in window 3's video area selects it, as the page hears.
        const { video } = cellPoints(3, 2, 2);
        assert.deepStrictEqual((await h.screenInput(service.port, { type: 'down', x: video[0], y: video[1], button: 'left' })).json,
                               { delivered: true });
        await h.screenInput(service.port, { type: 'up', x: video[0], y: video[1], button: 'left' });
        const selected = await page.event('SelectedView', (p) => p.nodeIndex === 3);
        assert.strictEqual(selected.params.preNodeIndex, 0);
        await page.event('ViewSelected', (p) => p.curIndex === 3);
        const id3 = await page.call('GetWinID', { nodeIndex: 3, viewIndex: 0 });
        assert.strictEqual(await page.call('GetSelectedWinID', {}), id3);
        // The selection frame is green along the selected cell's left edge, no more along window 0's.
        const greenAt = (s, x, y) => { const [r, g, b] = s.pixel(x, y); return g > r + 60 && g > b + 60; };
        const frame3 = [ORIGIN[0] + AREA[0] / 2, ORIGIN[1] + AREA[1] / 2 + 60];
        shown = await h.waitForScreen(service.port, (s) => greenAt(s, ...frame3) && !greenAt(s, ORIGIN[0], ORIGIN[1] + 60));
        assert.ok(!shown.error, shown.error + ': ' + shown.pixel(...frame3) + ' / ' + shown.pixel(ORIGIN[0], ORIGIN[1] + 60));
      }],
      ['a double click takes the selected window to full screen and Escape brings it back', async () => {
        const page = await openDisplay(service.port, opened, 4);
        let shown = await h.waitForScreen(service.port, (s) => showsGrid(s, 2, 2));
        assert.ok(!shown.error, shown.error + ': ' + describeGrid(shown, 2, 2));
        const { video } = cellPoints(0, 2, 2);
        assert.deepStrictEqual((await h.screenInput(service.port, { type: 'dblclick', x: video[0], y: video[1] })).json,
                               { delivered: true });
        await page.event('VideoShowMode', (p) => p.videoShowMode === 'fullScreen');
        // The selected window alone covers the screen: its strip along the top, its video below.
        const fullScreen = (s) => h.nearColour(s.pixel(960, 8), STRIP) && h.nearColour(s.pixel(960, 540), VIDEO);
        shown = await h.waitForScreen(service.port, fullScreen);
        assert.ok(!shown.error, shown.error + ': ' + shown.pixel(960, 8) + ' / ' + shown.pixel(960, 540));
        assert.deepStrictEqual((await h.screenInput(service.port, { type: 'key', key: 'Escape', x: 960, y: 540 })).json,
                               { delivered: true });
        await page.event('VideoShowMode', (p) => p.videoShowMode === 'exitFullScreen');
        shown = await h.waitForScreen(service.port, (s) => showsGrid(s, 2, 2));
        assert.ok(!shown.error, shown.error + ': ' + describeGrid(shown, 2, 2));
      }],
      ['a text shows over a playing window and goes', async () => {
        const page = await openPage(service.port, opened);
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 10, top: 20, width: AREA[0], height: AREA[1] }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        const deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 0, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
        assert.ok(player > 0, 'ConnectRealVideo answered ' + player);
        await page.event('RealTimeVideoStateChanged', (p) => p.nodeIndex === 0 && p.state === 1);
        // Window 0's video area: (2, 18) - (318, 238) of the display, its middle band.
        const band = { left: ORIGIN[0] + 100, right: ORIGIN[0] + 220, top: ORIGIN[1] + 120, bottom: ORIGIN[1] + 136 };
        const bright = (s) => {
          let count = 0;
          for (let y = band.top; y < band.bottom; ++y) {
            for (let x = band.left; x < band.right; ++x) { const [r, g, b] = s.pixel(x, y); if (r + g + b > 540) { ++count; } }
          }
          return count;
        };
        const playing = (s) => h.nearColour(s.pixel(ORIGIN[0] + 160, ORIGIN[1] + 200), CHANNEL_COLOURS[0], 30);
        // The text lights some 250 pixels of the band; the frames' moving bar crosses it too, and
        // through two JPEG passes its edges light up to a dozen.
        const TEXT_PIXELS = 100;
        const showsText = (s) => playing(s) && bright(s) > TEXT_PIXELS;
        let shown = await h.waitForScreen(service.port, (s) => playing(s) && bright(s) === 0, 15000);
        assert.ok(!shown.error, shown.error + ': ' + shown.pixel(ORIGIN[0] + 160, ORIGIN[1] + 200) + ', bright ' + bright(shown));
        // While the stream plays, the stream information takes the centre text's place once a
        // second, so the text shows for up to a second; on a loaded machine the screen picture can
        // come later than that. Each try sets the text again and looks for it.
        const textDeadline = Date.now() + 30000;
        for (;;) {
          assert.strictEqual(await page.call('SetVideoWindowText', { nodeIndex: 0, text: 'PROMPT OVER THE PICTURE' }), true);
          shown = await h.waitForScreen(service.port, showsText, 2000);
          if (!shown.error || Date.now() > textDeadline) { break; }
        }
        assert.ok(!shown.error, shown.error + ': bright ' + bright(shown) + ', ' + shown.pixel(ORIGIN[0] + 160, ORIGIN[1] + 200));
        assert.strictEqual(await page.call('SetVideoWindowText', { nodeIndex: 0, text: '' }), true);
        shown = await h.waitForScreen(service.port, (s) => playing(s) && bright(s) === 0, 15000);
        assert.ok(!shown.error, shown.error + ': bright ' + bright(shown));
        assert.strictEqual(await page.call('ClosePlayer', { playerID: player }), true);
      }],
    ];
    ok = await h.runChecks(checks.map(([name, check]) => [name, async () => {
      try { await check(); } finally { opened.splice(0).forEach((socket) => socket.terminate()); await h.sleep(200); }
    }]));
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
