// The device heat map over each live window, as a page uses it over the WebSocket: four live
// windows; each in turn is selected, "EnableHeatMap" is switched on and "CreateHeatMap" asks for
// the span whose grid the simulated device keeps hot in its top-left quarter. The map's own colour
// (the ramp's hot end, which no frame shows) lies over that window's video picture where the saved
// map has it, and nowhere else: at once, in full screen and back (double clicks on the window),
// and after the window count goes 4 -> 1 -> 4. Live video opened while a map is on, and after it
// is off, shows its channel. "SaveHeatMap" writes a bitmap that decodes.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, waitForChannelPictures } = require('../../../../tests/e2e/lib/live');
const { openFourLiveWindows } = require('../../../../tests/e2e/lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const { AREA, isMapOnly, mapFractions, mapSteps } = require('./lib/grid-screen');

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'heatmap-device-'));
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] } });
  const opened = [];
  let ok = false;
  const span = { beginTime: '2023-05-01 10:00:00', endTime: '2023-05-01 11:00:00' };
  let players = [];
  let deviceId = 0;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    const steps = mapSteps(service.port, page, folder);
    const connect = async (node) => {
      players[node] = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel: node, stream: 1, protocol: 0 });
      assert.ok(players[node] > 0, 'ConnectRealVideo in window ' + node + ' answered ' + players[node]);
    };
    const reopenShowsItsChannel = async (node) => {
      assert.strictEqual(await page.call('ClosePlayer', { playerID: players[node] }), true);
      await connect(node);
      const seen = await waitForChannelPictures(service.port, AREA, 20000);
      assert.ok(!seen.error, seen.error + '; shares of the channel colours: ' + seen.shares);
    };
    ok = await h.runChecks([
      ['four live windows show their channels, and no colour only a map makes', async () => {
        ({ deviceId, players } = await openFourLiveWindows(page, service.port));
        assert.strictEqual(steps.mapOnlyCount(await h.screenPicture(service.port)), 0, 'the frames show the map-only colour');
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(folder, 'snaps') }), true);
      }],
      ['with the heat map on, a live video opened then shows its channel', async () => {
        await steps.select(0);
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: true }), true);
        await reopenShowsItsChannel(1);
      }],
      ...[0, 1, 2, 3].map((node) => ['the map of window ' + node + ' lies over its picture at once, in full screen and back, and after 4 -> 1 -> 4 windows', async () => {
        await steps.select(node);
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: true }), true);
        assert.strictEqual(await page.call('CreateHeatMap', Object.assign({ type: 0, channel: 2 }, span)), '20230501100000~20230501110000.bmp');
        const fractions = mapFractions(await steps.saveMap('window' + node + '.bmp'));
        assert.ok(fractions.count > 0 && fractions.left < 0.02, 'the saved map is hot from its left edge: ' + JSON.stringify(fractions));
        await steps.mapFollowsLayouts(node, fractions);
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: false }), true);
        await steps.expectNoMap('window ' + node + ' with the heat map off');
      }]),
      ['with the heat map off again, a live video opened then shows its channel', async () => {
        await reopenShowsItsChannel(2);
      }],
      ['SaveHeatMap writes the last map: hot in its top-left, the frame elsewhere', async () => {
        const bitmap = await steps.saveMap('saved.bmp');
        assert.strictEqual(bitmap.bits, 24);
        const hot = bitmap.pixel(Math.floor(bitmap.width * 0.25), Math.floor(bitmap.height * 0.3));
        assert.ok(isMapOnly(hot), 'saved pixel ' + hot);
        const cold = bitmap.pixel(Math.floor(bitmap.width * 0.8), Math.floor(bitmap.height * 0.8));
        assert.ok(h.nearColour(cold, CHANNEL_COLOURS[3], 40), 'the last map was made over window 3: ' + cold);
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
