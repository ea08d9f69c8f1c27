// The AI heat map and the activity map over live video, as a page uses them over the WebSocket:
// four live windows, window 2 selected. "CreateAIHeatMap" over the span whose counts the simulated
// device keeps high in its top-left quarter: the device streams them to the subscription, the
// mixer composes the map over the window's frame, the page hears "HeatMapStatus" true, the screen
// picture shows ramp colours in window 2 and "SaveHeatMap" writes a bitmap whose top-left is hot.
// "CreateActiveLevelMap" with four groups (3, 9, 0, 5): the bars stand along the bottom of window
// 2, the highest in its second quarter and none in its third, and the picture is saved.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, DEVICE, waitForChannelPictures } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const { VIDEO, AREA, pointIn, isHot } = require('./lib/grid-screen');

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'heatmap-ai-'));
  const opened = [];
  let ok = false;
  const span = { beginTime: '2023-05-01 10:00:00', endTime: '2023-05-01 11:00:00' };
  const readBitmap = (file) => {
    const bytes = fs.readFileSync(file);
    assert.strictEqual(bytes.toString('latin1', 0, 2), 'BM');
    const width = bytes.readInt32LE(18);
    const height = bytes.readInt32LE(22);
    const bits = bytes.readUInt16LE(28);
    const offset = bytes.readUInt32LE(10);
    const stride = Math.floor((width * bits / 8 + 3) / 4) * 4;
    assert.ok(width > 0 && height > 0 && bytes.length >= offset + stride * height, 'a ' + width + ' x ' + height + ' picture');
    // [r, g, b] at fractions of the picture, counted from its top.
    return { width, height, at: (fx, fy) => { const i = offset + (height - 1 - Math.floor(height * fy)) * stride + Math.floor(width * fx) * bits / 8; return [bytes[i + 2], bytes[i + 1], bytes[i]]; } };
  };
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    ok = await h.runChecks([
      ['four live windows show their channels, window 2 selected', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        const deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        for (let node = 0; node < 4; ++node) {
          const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel: node, stream: 1, protocol: 0 });
          assert.ok(player > 0, 'ConnectRealVideo in window ' + node + ' answered ' + player);
        }
        const seen = await waitForChannelPictures(service.port, AREA, 20000);
        assert.ok(!seen.error, seen.error + '; shares of the channel colours: ' + seen.shares);
        const point = pointIn(2, 0.5, 0.6);
        await h.screenInput(service.port, { type: 'down', x: point.x, y: point.y, button: 'left' });
        await h.screenInput(service.port, { type: 'up', x: point.x, y: point.y, button: 'left' });
        await page.event('SelectedView', (p) => p.nodeIndex === 2);
        // The mixers put their picture into the snapshot folder, which they take as it is.
        fs.mkdirSync(path.join(folder, 'snaps'));
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(folder, 'snaps') }), true);
      }],
      ['the AI heat map of the span is composed over window 2 from the data the device streams', async () => {
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: true }), true);
        assert.strictEqual(await page.call('SetAIHeatMapParam', { param: '{"min": 1, "max": 10}' }), true);
        assert.strictEqual(await page.call('CreateAIHeatMap', Object.assign({ type: 'HumanStatistics', ptzID: 0, channel: 2 }, span)), 0);
        const [status] = await page.waitForEvents('HeatMapStatus', 1);
        assert.strictEqual(status.Status, true, JSON.stringify(status));
        const hotInWindow = (s) => {
          for (let fy = 0.05; fy < 0.6; fy += 0.05) {
            for (let fx = 0.05; fx < 0.6; fx += 0.05) {
              const p = pointIn(2, fx, fy);
              if (isHot(s.pixel(p.x, p.y))) { return true; }
            }
          }
          return false;
        };
        const shown = await h.waitForScreen(service.port, hotInWindow, 10000);
        assert.ok(!shown.error, shown.error + ': no ramp colour in window 2');
        const target = path.join(folder, 'ai.bmp');
        assert.strictEqual(await page.call('SaveHeatMap', { filePath: target }), true);
        const saved = readBitmap(target);
        assert.ok(isHot(saved.at(0.25, 0.3)), 'saved top-left ' + saved.at(0.25, 0.3));
        assert.ok(!isHot(saved.at(0.8, 0.8)), 'saved bottom-right ' + saved.at(0.8, 0.8));
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: false }), true);
      }],
      ['a span the device has no counts for draws no map: "HeatMapStatus" false', async () => {
        assert.strictEqual(await page.call('CreateAIHeatMap', { type: 'HumanTrack', ptzID: 0, channel: 2,
                                                                beginTime: '2023-06-01 10:00:00', endTime: '2023-06-01 11:00:00' }), 0);
        const statuses = await page.waitForEvents('HeatMapStatus', 2);
        assert.strictEqual(statuses[1].Status, false, JSON.stringify(statuses[1]));
      }],
      ['the activity bars of four groups stand along the bottom of window 2 and are saved', async () => {
        assert.strictEqual(await page.call('EnableActiveLevelMap', { bEnable: true }), true);
        const made = await page.call('CreateActiveLevelMap', Object.assign({ groupcnt: 4, type: 0, channel: 2 }, span));
        assert.match(made, /20230501100000~20230501110000\.bmp$/, 'CreateActiveLevelMap answered ' + JSON.stringify(made));
        const picture = readBitmap(made);
        // Bars rise from the picture's bottom in blue, the highest (9) in the second quarter, none
        // (0) in the third.
        const isBar = (p) => p[2] - CHANNEL_COLOURS[2][2] > 25;
        const bar = picture.at(0.375, 0.95);
        const none = picture.at(0.625, 0.95);
        assert.ok(isBar(bar), 'second bar ' + bar);
        assert.ok(h.nearColour(none, CHANNEL_COLOURS[2], 40), 'third quarter ' + none);
        const barPoint = pointIn(2, 0.375, 0.95);
        const nonePoint = pointIn(2, 0.625, 0.95);
        const shown = await h.waitForScreen(service.port, (s) => isBar(s.pixel(barPoint.x, barPoint.y)) &&
                                                                 h.nearColour(s.pixel(nonePoint.x, nonePoint.y), CHANNEL_COLOURS[2], 40), 10000);
        assert.ok(!shown.error, shown.error + ': bar ' + shown.pixel(barPoint.x, barPoint.y) + ', third quarter ' + shown.pixel(nonePoint.x, nonePoint.y));
        const target = path.join(folder, 'activity.bmp');
        assert.strictEqual(await page.call('SaveActiveLevelMap', { filePath: target }), true);
        assert.strictEqual(readBitmap(target).width, picture.width);
        assert.strictEqual(await page.call('EnableActiveLevelMap', { bEnable: false }), true);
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
