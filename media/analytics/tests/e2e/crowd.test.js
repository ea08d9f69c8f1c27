// The crowd-density map over live video, as a page uses it over the WebSocket: the simulated crowd
// camera live in one window; its stream carries density frames, so the window's tool bar shows the
// "CrowdDistr" button; a click on it through the screen's input brings the corner map (the density
// grid, dense in its top-left, over the window's bottom-right quarter) into the screen picture, and
// a double click on the map spreads it over the whole video.
'use strict';
const assert = require('assert');
const fs = require('fs');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const CAMERA = { ip: '192.168.1.110', svrPort: 37777, userName: 'admin', password: 'admin123', rtspPort: 554, protocol: 'TCP' };
const { VIDEO, PAGE_TOP, AREA } = require('./lib/grid-screen');
const STRIP = 16;  // the tool bar strip at the top of a window

// The mean colour of a box (screen pixels) sampled every 4 pixels.
function meanColour(screen, box) {
  const sum = [0, 0, 0];
  let count = 0;
  for (let y = Math.round(box.top); y < box.top + box.height; y += 4) {
    for (let x = Math.round(box.left); x < box.left + box.width; x += 4) {
      const p = screen.pixel(x, y);
      for (let c = 0; c < 3; ++c) { sum[c] += p[c]; }
      ++count;
    }
  }
  return sum.map((v) => v / Math.max(count, 1));
}

// Where the video picture lies in the window: the channel's background from a row and a column
// through the window's middle (the picture keeps its aspect, so the window may show bars beside it).
function videoRect(screen) {
  const lit = (x, y) => h.nearColour(screen.pixel(x, y), CHANNEL_COLOURS[0], 40);
  const y = Math.round(AREA.top + AREA.height * 0.6);
  let left = AREA.left;
  while (left < AREA.left + AREA.width - 1 && !lit(left, y)) { ++left; }
  let right = AREA.left + AREA.width - 1;
  while (right > left && !lit(right, y)) { --right; }
  const x = Math.round(left + (right - left) * 0.6);
  let top = AREA.top + STRIP;
  while (top < AREA.top + AREA.height - 1 && !lit(x, top)) { ++top; }
  let bottom = AREA.top + AREA.height - 1;
  while (bottom > top && !lit(x, bottom)) { --bottom; }
  return { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// A box at fractions of a rectangle.
function part(rect, fx, fy, fw, fh) {
  return { left: rect.left + rect.width * fx, top: rect.top + rect.height * fy, width: rect.width * fw, height: rect.height * fh };
}

// Red hot ramp colours: red high, blue low.
function isHot(pixel) { return pixel[0] > 170 && pixel[2] < 100 && pixel[0] - pixel[2] > 100; }

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  const shot = process.env.PP_E2E_SHOTS;
  const keep = async (name) => {
    if (shot) { fs.writeFileSync(shot + '/' + name + '.jpg', (await h.httpRequest(service.port, { path: '/screen.jpg' })).body); }
  };
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    let video = null;
    let empty = null;  // where the corner map shows empty cells: the grid's last rows
    let before = null;
    ok = await h.runChecks([
      ['the crowd camera live in one window', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        const deviceId = await page.call('LoginDevice', CAMERA);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 0, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
        assert.ok(player > 0, 'ConnectRealVideo answered ' + player);
        await page.event('RealTimeVideoStateChanged', (p) => p.state === 1);
      }],
      ['a click on the CrowdDistr button brings the corner map into the screen picture', async () => {
        // The video shows first; the map will lie over its bottom-right quarter.
        const shown = await h.waitForScreen(service.port, (s) => { const r = videoRect(s); return r.width > 200 && r.height > 200; }, 10000);
        assert.ok(!shown.error, shown.error + ': no video picture');
        video = videoRect(shown);
        empty = part(video, 0.77, 0.93, 0.2, 0.05);
        before = meanColour(shown, empty);
        // The tool bar's buttons lie at its right, 12 x 16 boxes 13 pixels apart, the one for place 0
        // leftmost: the crowd button, shown once the stream brought a density frame, is the first
        // button a click from the left meets. Over the video at alpha 70 the map's empty cells lay
        // blue over the quarter.
        // Measured on every picture: the window's layout may still change (its tool bar's buttons).
        const bluer = (s) => {
          video = videoRect(s);
          empty = part(video, 0.77, 0.93, 0.2, 0.05);
          const c = meanColour(s, empty);
          return c[2] - c[1] - (before[2] - before[1]) > 25;
        };
        const y = AREA.top + STRIP / 2;
        let seen = null;
        for (let k = 11; k >= 0 && !seen; --k) {
          const x = AREA.left + AREA.width - 8 - 13 * k;
          for (const type of ['down', 'up']) {
            const reply = await h.screenInput(service.port, { type, x, y, button: 'left' });
            assert.strictEqual(reply.status, 200, JSON.stringify(reply.json));
          }
          const screen = await h.waitForScreen(service.port, bluer, 1000);
          if (!screen.error) { seen = screen; }
        }
        await keep('crowd-1');
        assert.ok(seen, 'no click on the tool bar brought the map; ' + meanColour(await h.screenPicture(service.port), empty).map(Math.round) +
                  ' where it shows empty cells, before ' + before.map(Math.round));
        // The grid's dense top-left lies in the quarter's top-left: red over the blue video. The
        // map's place follows the window's layout, which may settle a moment after the map shows.
        const denseRed = (s) => bluer(s) && meanColour(s, part(video, 0.77, 0.77, 0.08, 0.06))[0] - before[0] > 30;
        const settled = await h.waitForScreen(service.port, denseRed, 3000);
        if (!settled.error) { seen = settled; }
        const dense = part(video, 0.77, 0.77, 0.08, 0.06);
        assert.ok(meanColour(seen, dense)[0] - before[0] > 30, 'dense part ' + meanColour(seen, dense).map(Math.round));
        // The rest of the video shows as it was.
        assert.ok(h.nearColour(meanColour(seen, part(video, 0.3, 0.4, 0.3, 0.2)), CHANNEL_COLOURS[0], 30));
      }],
      ['a double click on the map spreads it over the whole video, hot where the grid is dense', async () => {
        const x = Math.round(video.left + video.width * 0.9);
        const y = Math.round(video.top + video.height * 0.9);
        assert.deepStrictEqual((await h.screenInput(service.port, { type: 'dblclick', x, y })).json, { delivered: true });
        // Dense cells (the grid's top-left quarter) show ramp colours in the video's top-left.
        const hotPoint = [Math.round(video.left + video.width * 0.2), Math.round(video.top + video.height * 0.25)];
        const spread = await h.waitForScreen(service.port, (s) => isHot(s.pixel(...hotPoint)), 10000);
        await keep('crowd-2');
        assert.ok(!spread.error, spread.error + ': ' + spread.pixel(...hotPoint));
        // Empty cells are see-through: the bottom-left shows the video again.
        const bottomLeft = meanColour(spread, part(video, 0.05, 0.85, 0.2, 0.08));
        assert.ok(h.nearColour(bottomLeft, CHANNEL_COLOURS[0], 30), 'bottom left ' + bottomLeft.map(Math.round));
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
