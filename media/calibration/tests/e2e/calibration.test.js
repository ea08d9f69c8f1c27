// Manual calibration end to end, as a page does it over the WebSocket: two live views of the
// simulated device side by side, a pending point placed by a click on the screen picture and
// reported on the 0..8191 grid, its yellow cross drawn there over the video, a drag that moves it
// and reports it again; then substitute resolutions for the stream text, given as an array.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, loginDevice } = require('../../../../tests/e2e/lib/live');
const { drag, click, toGrid, assertGridNear } = require('../../../../tests/e2e/lib/rules');
const { channelRect, crossShare } = require('./calibration-screen');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    const port = service.port;
    let views = [];
    const points = () => page.eventsNamed('ManualCalibrationData');
    ok = await h.runChecks([
      ['calibration shows the two channels live in two views', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        await loginDevice(page);
        assert.strictEqual(await page.call('EnableManualCalibration', { enable: true }), true);
        assert.strictEqual(await page.call('OpenCalibrationVideo', { ipcChannel: 1, ptzChannel: 2 }), true);
        // Each view takes its source's aspect once the page hears the source's size (the player's
        // once-a-second stream check): only then is its picture where a click lands for good.
        const sizesHeard = () => [1, 2].every((channel) => page.eventsNamed('ResolutionChange').some((e) => e.channel === channel));
        let stable = '';
        let since = Date.now();
        const screen = await h.waitForScreen(port, (s) => {
          const found = [channelRect(s, AREA, CHANNEL_COLOURS[1]), channelRect(s, AREA, CHANNEL_COLOURS[2])];
          const text = JSON.stringify(found);
          if (text !== stable || !sizesHeard()) { stable = text; since = Date.now(); }
          return found.every((r) => r && r.width > 150) && Date.now() - since > 1000;
        }, 15000);
        if (screen.error && process.env.PP_SCREEN_DUMP) {
          require('fs').writeFileSync(process.env.PP_SCREEN_DUMP, (await h.httpRequest(port, { path: '/screen.jpg' })).body);
        }
        assert.ok(!screen.error, screen.error + ': ' + stable + ' ' + JSON.stringify(page.events.slice(-5)));
        views = [channelRect(screen, AREA, CHANNEL_COLOURS[1]), channelRect(screen, AREA, CHANNEL_COLOURS[2])];
        assert.ok(views[0].left + views[0].width <= views[1].left + 4, 'view 0 on the left: ' + JSON.stringify(views));
      }],
      ['a pending point is placed by a click in view 0, reported on the grid and drawn there', async () => {
        assert.strictEqual(await page.call('AddOneCalibrationPt', { channel: 1, id: 3, x: 0, y: 0 }), true);
        const at = [views[0].left + Math.round(views[0].width * 0.4), views[0].top + Math.round(views[0].height * 0.5)];
        await click(port, at[0], at[1]);
        const event = await page.until(() => points()[0], 5000, 'ManualCalibrationData');
        assert.strictEqual(event.id, 3);
        assert.strictEqual(event.channel, 1);
        assert.strictEqual(event.sensor, 0);
        assertGridNear([[event.x, event.y]], [toGrid(views[0], at[0], at[1])], views[0], 'the placed point');
        const screen = await h.waitForScreen(port, (s) => crossShare(s, at[0], at[1]) > 0.7);
        assert.ok(!screen.error, screen.error + ': the yellow cross at ' + at);
      }],
      ['a drag moves the point and reports where it went', async () => {
        const before = points().length;
        const from = [views[0].left + Math.round(views[0].width * 0.4), views[0].top + Math.round(views[0].height * 0.5)];
        const to = [from[0] + 40, from[1] - 30];
        await drag(port, from, to);
        await page.until(() => (points().length > before ? true : undefined), 5000, 'the moved point');
        await h.sleep(300);
        const last = points()[points().length - 1];
        assert.strictEqual(last.id, 3);
        assertGridNear([[last.x, last.y]], [toGrid(views[0], to[0], to[1])], views[0], 'the moved point');
        const screen = await h.waitForScreen(port, (s) => crossShare(s, to[0], to[1]) > 0.7 && crossShare(s, from[0], from[1]) < 0.3);
        assert.ok(!screen.error, screen.error + ': the cross moved to ' + to);
      }],
      ['an array config reaches the resolution override, an object does not', async () => {
        const config = [{ OWidth: 352, OHeight: 288, DWidth: 1280, DHeight: 720 }];
        assert.strictEqual(await page.call('EnableResolutionFraud', { channel: 1, config }), true);
        assert.strictEqual(await page.call('EnableResolutionFraud', { channel: 1, config: { OWidth: 352 } }), false);
        assert.strictEqual(await page.call('DisableResolutionFraud', { channel: 1 }), true);
      }],
      ['calibration ends with one view again', async () => {
        assert.strictEqual(await page.call('EnableManualCalibration', { enable: false }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
