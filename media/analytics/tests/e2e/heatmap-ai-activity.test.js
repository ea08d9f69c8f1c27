// The AI heat map and the activity map over live video, as a page uses them over the WebSocket:
// four live windows. For each window in turn "CreateAIHeatMap" asks for the span whose counts the
// simulated device keeps high in its top-left quarter: the device streams them to the
// subscription, the mixer composes the map over the window's frame, the page hears "HeatMapStatus"
// true, and the map's own colour (the ramp's hot end, which no frame shows) lies over that
// window's picture where the saved map has it: at once, in full screen and back, and after the
// window count goes 4 -> 1 -> 4. "CreateActiveLevelMap" with four groups (3, 9, 0, 5) over window 2:
// the bars stand along the bottom of its picture, the first from its left edge and the last to its
// right edge, none in the third quarter, in the grid and in full screen; the picture is saved. The AI
// map's device object goes with its login: left and destroyed before the device's logout.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS } = require('../../../../tests/e2e/lib/live');
const { openFourLiveWindows } = require('../../../../tests/e2e/lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const { cellOf, isMapOnly, denseBoxOf, pictureIn, bitmapPicture, mapFractions, mapSteps } = require('./lib/grid-screen');

// A bar of the activity map over window 2's green frames: bluer than green (fill and outline).
const isBar = (p) => p[2] > p[1] && p[2] > 70 && p[0] < 90;

// Where the bars of four groups (3, 9, 0, 5) show on the screen over window 2 laid out in `cell`:
// { ok, text }. Each group has a quarter of the picture's width and the bars rise from its bottom,
// so on a row just above the bottom the first two bars make one run from the picture's left edge
// to its middle, and the last bar one from three quarters to the right edge.
function barsOverPicture(screen, cell) {
  const picture = pictureIn(screen, cell, 2);
  const bars = denseBoxOf(screen, cell, isBar);
  const width = picture.right - picture.left;
  const y = Math.round(picture.bottom - Math.max(8, 0.05 * (picture.bottom - picture.top)));
  const runFrom = (from) => {
    let first = from;
    while (first < picture.right + 4 && !isBar(screen.pixel(first, y))) { ++first; }
    let end = first;
    while (end < picture.right + 4 && isBar(screen.pixel(end, y))) { ++end; }
    return [first, end];
  };
  const [firstLeft, firstRight] = runFrom(picture.left - 4);
  const [lastLeft, lastRight] = runFrom(Math.round(picture.left + width * 0.6));
  const near = (a, b, slack) => Math.abs(a - b) <= slack;
  const ok = picture.count > 0 && bars.count > 0 && bars.left >= picture.left - 2 && bars.right <= picture.right + 2 &&
             near(bars.bottom, picture.bottom, 3) && near(firstLeft, picture.left, 2) &&
             near(firstRight, picture.left + width / 2, 4) && near(lastLeft, picture.left + width * 3 / 4, 4) &&
             near(lastRight, picture.right, 2);
  const text = 'bars at (' + [bars.left, bars.top, bars.right, bars.bottom] + '), first two bars ' + [firstLeft, firstRight] +
               ', last bar ' + [lastLeft, lastRight] + ', over the picture (' + [picture.left, picture.top, picture.right, picture.bottom] + ')';
  return { ok, text };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'heatmap-ai-'));
  const callLog = path.join(folder, 'calls.log');
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_CALL_LOG: callLog } });
  const logLines = () => (fs.existsSync(callLog) ? fs.readFileSync(callLog, 'utf8').split('\n').filter(Boolean) : []);
  const opened = [];
  let ok = false;
  const span = { beginTime: '2023-05-01 10:00:00', endTime: '2023-05-01 11:00:00' };
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    const steps = mapSteps(service.port, page, folder);
    let statuses = 0;
    ok = await h.runChecks([
      ['four live windows show their channels, and no colour only a map makes', async () => {
        await openFourLiveWindows(page, service.port);
        assert.strictEqual(steps.mapOnlyCount(await h.screenPicture(service.port)), 0, 'the frames show the map-only colour');
        // The mixers put their picture into the snapshot folder, which they take as it is.
        fs.mkdirSync(path.join(folder, 'snaps'));
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(folder, 'snaps') }), true);
        assert.strictEqual(await page.call('SetAIHeatMapParam', { param: '{"min": 1, "max": 10}' }), true);
      }],
      ...[0, 1, 2, 3].map((node) => ['the AI map of window ' + node + ' lies over its picture at once, in full screen and back, and after 4 -> 1 -> 4 windows', async () => {
        await steps.select(node);
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: true }), true);
        assert.strictEqual(await page.call('CreateAIHeatMap', Object.assign({ type: 'HumanStatistics', ptzID: 0, channel: 2 }, span)), 0);
        const heard = await page.waitForEvents('HeatMapStatus', ++statuses);
        assert.strictEqual(heard[statuses - 1].Status, true, JSON.stringify(heard[statuses - 1]));
        const saved = await steps.saveMap('ai' + node + '.bmp');
        assert.ok(isMapOnly(saved.pixel(Math.floor(saved.width * 0.25), Math.floor(saved.height * 0.3))), 'saved top-left');
        assert.ok(!isMapOnly(saved.pixel(Math.floor(saved.width * 0.6), Math.floor(saved.height * 0.8))), 'saved bottom');
        await steps.mapFollowsLayouts(node, mapFractions(saved));
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: false }), true);
        await steps.expectNoMap('window ' + node + ' with the heat map off');
      }]),
      ['a span the device has no counts for draws no map: "HeatMapStatus" false', async () => {
        assert.strictEqual(await page.call('CreateAIHeatMap', { type: 'HumanTrack', ptzID: 0, channel: 2,
                                                                beginTime: '2023-06-01 10:00:00', endTime: '2023-06-01 11:00:00' }), 0);
        const heard = await page.waitForEvents('HeatMapStatus', ++statuses);
        assert.strictEqual(heard[statuses - 1].Status, false, JSON.stringify(heard[statuses - 1]));
      }],
      ['the activity bars of four groups stand along the bottom of window 2\'s picture, whole, in the grid and in full screen', async () => {
        await steps.select(2);
        assert.strictEqual(await page.call('EnableActiveLevelMap', { bEnable: true }), true);
        const made = await page.call('CreateActiveLevelMap', Object.assign({ groupcnt: 4, type: 0, channel: 2 }, span));
        assert.match(made, /20230501100000~20230501110000\.bmp$/, 'CreateActiveLevelMap answered ' + JSON.stringify(made));
        // In the picture: the highest bar (9) in the second quarter, none (0) in the third.
        const picture = bitmapPicture(fs.readFileSync(made));
        const bar = picture.pixel(Math.floor(picture.width * 0.375), Math.floor(picture.height * 0.95));
        const none = picture.pixel(Math.floor(picture.width * 0.625), Math.floor(picture.height * 0.95));
        assert.ok(isBar(bar), 'second bar ' + bar);
        assert.ok(h.nearColour(none, CHANNEL_COLOURS[2], 40), 'third quarter ' + none);
        const expectBars = async (cellOfScreen, when) => {
          const screen = await h.waitForScreen(service.port, (s) => barsOverPicture(s, cellOfScreen(s)).ok, 10000);
          assert.ok(!screen.error, when + ': ' + barsOverPicture(screen, cellOfScreen(screen)).text);
        };
        await expectBars(() => cellOf(2), 'before any double click');
        await steps.fullScreenAndBack(2, expectBars);
        const target = path.join(folder, 'activity.bmp');
        assert.strictEqual(await page.call('SaveActiveLevelMap', { filePath: target }), true);
        assert.strictEqual(bitmapPicture(fs.readFileSync(target)).width, picture.width);
        assert.strictEqual(await page.call('EnableActiveLevelMap', { bEnable: false }), true);
      }],
      ['the AI map\'s subscription and device object go before the logout of their device', async () => {
        assert.strictEqual(await page.call('CreateAIHeatMap', Object.assign({ type: 'HumanStatistics', ptzID: 0, channel: 2 }, span)), 0);
        await page.waitForEvents('HeatMapStatus', ++statuses);
        const mark = logLines().length;
        assert.strictEqual(await page.call('LogoutDevice', {}), true);
        const since = await page.until(() => {
          const lines = logLines().slice(mark);
          return lines.some((line) => line.startsWith('WIRELINK_Logout')) ? lines : undefined;
        }, 10000, 'the logout');
        const at = (pattern) => since.findIndex((line) => pattern.test(line));
        const logout = at(/^WIRELINK_Logout/);
        assert.ok(at(/method=videoStatServer\.detachHeatMapProc/) >= 0 && at(/method=videoStatServer\.detachHeatMapProc/) < logout &&
                  at(/method=videoStatServer\.destroy/) >= 0 && at(/method=videoStatServer\.destroy/) < logout, JSON.stringify(since));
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
