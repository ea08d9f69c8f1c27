// Split modes end to end, as a page does it over the WebSocket: live video of a simulated device in
// one window, the window switched into "one plus three", and the screen picture showing the full view
// with the three sub-views, their frames and the separator lines; a wheel notch over the window zooms
// the current sub-view and the page hears the new layout.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { CHANNEL_COLOURS, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
// Frame colours of the sub-views 0 to 2 and the separator lines' grey.
const FRAME = [[255, 240, 0], [198, 0, 255], [0, 222, 255]];
const GREY = [65, 65, 65];

const pageOf = (client) => new h.PageSession(client.socket);

// Where the video window lies on the screen: the display keeps the picture's proportions, so black
// bars may lie beside it. Left and right from the bars on a middle row, top and bottom from the
// picture's colour in the window's right half.
function findWindow(screen) {
  const y = PAGE_TOP + VIDEO.top + VIDEO.height / 2;
  const lit = (x, row) => screen.pixel(x, row).reduce((a, b) => a + b, 0) > 60;
  let left = VIDEO.left;
  while (left < VIDEO.left + VIDEO.width - 1 && !lit(left, y)) { ++left; }
  let right = VIDEO.left + VIDEO.width - 1;
  while (right > left && !lit(right, y)) { --right; }
  const x = Math.round(left + 0.75 * (right - left));
  const blue = (row) => h.nearColour(screen.pixel(x, row), CHANNEL_COLOURS[0], 30);
  let top = PAGE_TOP + VIDEO.top;
  while (top < PAGE_TOP + VIDEO.top + VIDEO.height - 1 && !blue(top)) { ++top; }
  let bottom = PAGE_TOP + VIDEO.top + VIDEO.height - 1;
  while (bottom > top && !blue(bottom)) { --bottom; }
  return { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// The share of points of a part of the window (fractions of it) near the colour.
function shareNear(screen, win, part, colour) {
  let near = 0;
  let all = 0;
  for (let fy = 0.15; fy < 0.9; fy += 0.1) {
    for (let fx = 0.15; fx < 0.9; fx += 0.1) {
      const x = Math.round(win.left + (part[0] + fx * (part[2] - part[0])) * win.width);
      const y = Math.round(win.top + (part[1] + fy * (part[3] - part[1])) * win.height);
      ++all;
      if (h.nearColour(screen.pixel(x, y), colour, 30)) { ++near; }
    }
  }
  return near / all;
}

// Whether any pixel of a short run across the line at the window's fractions (fx, fy) has the colour.
function lineAt(screen, win, fx, fy, colour, vertical) {
  for (let d = -3; d <= 3; ++d) {
    const px = Math.round(win.left + fx * win.width + (vertical ? d : 0));
    const py = Math.round(win.top + fy * win.height + (vertical ? 0 : d));
    // A line one pixel wide keeps its hue but not its colour through the picture's compression.
    if (h.nearColour(screen.pixel(px, py), colour, 140)) { return true; }
  }
  return false;
}

// The screen of "one plus three": the picture in each quarter, the current sub-view's (1) thick frame
// round the bottom-left quarter, the thin frames of sub-views 0 and 2 inside the full view (the
// top-left quarter), the grey separator between the quarters.
function showsOnePlusThree(screen) {
  const win = findWindow(screen);
  const quarters = [[0, 0, 0.5, 0.5], [0.5, 0, 1, 0.5], [0, 0.5, 0.5, 1], [0.5, 0.5, 1, 1]];
  const shares = quarters.map((q) => shareNear(screen, win, q, CHANNEL_COLOURS[0]));
  const checks = {
    pictureInEveryQuarter: shares.every((share) => share > 0.3),
    currentFrame: lineAt(screen, win, 0.25, 0.5, FRAME[1], false) && lineAt(screen, win, 0.5, 0.75, FRAME[1], true),
    // Sub-view 0's source: x from 0.255 to 0.745 of the full view, y to 0.495.
    subViewZeroSource: lineAt(screen, win, 0.255 / 2, 0.12, FRAME[0], true) && lineAt(screen, win, 0.745 / 2, 0.12, FRAME[0], true),
    subViewTwoSource: lineAt(screen, win, 0.505 / 2, 0.4, FRAME[2], true),
    separator: lineAt(screen, win, 0.75, 0.5, GREY, false),
  };
  return { ok: Object.values(checks).every(Boolean), win, checks, shares: shares.map((share) => share.toFixed(2)) };
}

function logLines(logFile, prefix) {
  const text = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
  return text.split('\n').filter((line) => line.startsWith(prefix));
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/Sketchlay.so', 'Panekit.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'split-e2e-'));
  const logFile = path.join(folder, 'calls.log');
  const service = await h.startPushport(out, { env: { WIRELINK_CALL_LOG: logFile } });
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    let player = 0;
    ok = await h.runChecks([
      ['live video of channel 1 in one window', async () => {
        await openOneWindow(page, VIDEO);
        const deviceId = await loginDevice(page);
        player = await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
      }],
      ['track settings before any split mode answer false', async () => {
        assert.strictEqual(await page.call('SetTrackTime', { minTime: 2, maxTime: 10 }), false);
      }],
      ['the window switched into "OnePlusThree": the screen shows the full view and three sub-views', async () => {
        assert.strictEqual(await page.call('SetShowMultiScreenMode', { mode: 'OnePlusThree' }), true);
        let last = null;
        const screen = await h.waitForScreen(service.port, (s) => (last = showsOnePlusThree(s)).ok, 10000);
        if (process.env.SPLIT_SCREEN_FILE) {
          fs.writeFileSync(process.env.SPLIT_SCREEN_FILE, (await h.httpRequest(service.port, { path: '/screen.jpg' })).body);
        }
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(last));
        assert.ok(logLines(logFile, 'REEL_SplitProc(').some((line) => line.endsWith(',1)')), 'split mode 1 asked of the play library');
        assert.ok(logLines(logFile, 'SKETCH_SetShowTrackType(').length > 0, 'the overlay drawer was set up');
        assert.strictEqual(await page.call('SetTrackTime', { minTime: 2, maxTime: 10 }), true);
      }],
      ['a wheel notch over the window narrows the current sub-view and the page hears the layout', async () => {
        const before = page.events.filter((e) => e.event === 'SplitMode').length;
        const win = findWindow(await h.screenPicture(service.port));
        const result = await h.screenInput(service.port, { type: 'wheel', x: Math.round(win.left + win.width / 4),
                                                           y: Math.round(win.top + win.height / 4), delta: 120 });
        assert.strictEqual(result.status, 200, JSON.stringify(result.json));
        const event = await page.until(() => page.events.filter((e) => e.event === 'SplitMode')[before], 5000, '"SplitMode"');
        const [left, top, right, bottom] = event.params.data[1];
        // Sub-view 1 spans 0.49 of the full view (4095.5 grid units); one notch halves it round its centre.
        assert.ok(Math.abs((right - left) - 0.49 * 4095.5 / 2) <= 2, JSON.stringify(event.params.data));
        assert.ok(Math.abs((left + right) / 2 - 0.25 * 4095.5) <= 2 && Math.abs((top + bottom) / 2 - 0.75 * 4095.5) <= 2,
                  JSON.stringify(event.params.data));
        assert.strictEqual(event.params.data.length, 3);
      }],
      ['an unknown mode name leaves no mode, and the picture is whole again with "Original"', async () => {
        assert.strictEqual(await page.call('SetShowMultiScreenMode', { mode: 'OnePlusTwelve' }), false);
        assert.strictEqual(await page.call('SetTrackTime', { minTime: 2, maxTime: 10 }), false);
        assert.strictEqual(await page.call('SetShowMultiScreenMode', { mode: 'Original' }), true);
        const screen = await h.waitForScreen(service.port, (s) => {
          const win = findWindow(s);
          return !lineAt(s, win, 0.25, 0.5, FRAME[1], false) && shareNear(s, win, [0, 0, 1, 1], CHANNEL_COLOURS[0]) > 0.4;
        }, 10000);
        if (process.env.SPLIT_SCREEN_FILE) {
          fs.writeFileSync(process.env.SPLIT_SCREEN_FILE + '.whole.jpg', (await h.httpRequest(service.port, { path: '/screen.jpg' })).body);
        }
        assert.ok(!screen.error, screen.error + '; ' + logLines(logFile, 'SKETCH_').concat(logLines(logFile, 'REEL_SplitProc(')).join(' | '));
        assert.ok(logLines(logFile, 'REEL_SplitProc(').some((line) => line.endsWith(',0)')), 'split mode 0 asked of the play library');
      }],
      ['closing the player', async () => {
        assert.strictEqual(await page.call('ClosePlayer', { playerID: player }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
