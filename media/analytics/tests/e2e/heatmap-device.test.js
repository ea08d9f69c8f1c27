// The device heat map over live video, as a page uses it over the WebSocket: four live windows,
// window 2 selected, "EnableHeatMap" on, then "CreateHeatMap" over the span whose grid the
// simulated device keeps hot in its top-left quarter. The screen picture shows ramp colours there
// and the device's picture elsewhere in window 2; "SaveHeatMap" writes a bitmap that decodes.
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
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'heatmap-device-'));
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    ok = await h.runChecks([
      ['four live windows show their channels', async () => {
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
      }],
      ['window 2 selected, the heat map on, a map of the span over it', async () => {
        const point = pointIn(2, 0.5, 0.6);
        await h.screenInput(service.port, { type: 'down', x: point.x, y: point.y, button: 'left' });
        await h.screenInput(service.port, { type: 'up', x: point.x, y: point.y, button: 'left' });
        await page.event('SelectedView', (p) => p.nodeIndex === 2);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(folder, 'snaps') }), true);
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: true }), true);
        assert.strictEqual(await page.call('CreateHeatMap', { beginTime: '2023-05-01 10:00:00', endTime: '2023-05-01 11:00:00',
                                                              type: 0, channel: 2 }),
                           '20230501100000~20230501110000.bmp');
        // Ramp colours in window 2: the element lies over the window as the shape-element
        // controller places it (slot 35's rectangle), so the hot part is searched for in the
        // window's upper half rather than at one pixel.
        const hotInWindow = (s) => {
          for (let fy = 0.05; fy < 0.6; fy += 0.05) {
            for (let fx = 0.05; fx < 0.6; fx += 0.05) {
              const p = pointIn(2, fx, fy);
              if (isHot(s.pixel(p.x, p.y))) { return true; }
            }
          }
          return false;
        };
        const coldPoint = pointIn(2, 0.9, 0.9);
        const shown = await h.waitForScreen(service.port, hotInWindow, 10000);
        assert.ok(!shown.error, shown.error + ': no ramp colour in window 2');
        assert.ok(h.nearColour(shown.pixel(coldPoint.x, coldPoint.y), CHANNEL_COLOURS[2], 40),
                  'the rest of window 2 shows ' + shown.pixel(coldPoint.x, coldPoint.y));
      }],
      ['SaveHeatMap writes a bitmap that decodes', async () => {
        const target = path.join(folder, 'saved.bmp');
        assert.strictEqual(await page.call('SaveHeatMap', { filePath: target }), true);
        const bytes = fs.readFileSync(target);
        assert.strictEqual(bytes.toString('latin1', 0, 2), 'BM');
        const width = bytes.readInt32LE(18);
        const height = bytes.readInt32LE(22);
        assert.strictEqual(bytes.readUInt16LE(28), 24);
        const offset = bytes.readUInt32LE(10);
        const stride = Math.floor((width * 3 + 3) / 4) * 4;
        assert.ok(width > 0 && height > 0 && bytes.length >= offset + stride * height, 'a ' + width + ' x ' + height + ' picture');
        // The grid's top-left is hot: the upper-left part of the bottom-up rows.
        const row = height - 1 - Math.floor(height * 0.3);
        const at = offset + row * stride + Math.floor(width * 0.25) * 3;
        assert.ok(isHot([bytes[at + 2], bytes[at + 1], bytes[at]]), 'saved pixel ' + [bytes[at + 2], bytes[at + 1], bytes[at]]);
        assert.strictEqual(await page.call('EnableHeatMap', { bEnable: false }), true);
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
