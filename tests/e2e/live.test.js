// Live video end to end, as a page does it over the WebSocket: the set-up calls, a login of a
// simulated device, live video of four channels in four windows, the pictures on the simulated
// screen, and closing them again, which ends the device streams (the device stand-in's call log).
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, waitForChannelPictures } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// Where the page puts the video window, in page coordinates; the browser's page starts 80 pixels down.
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;

// A page client that matches replies by id and keeps every event.
class Page extends h.PageSession {
  constructor(client) { super(client.socket); }
  statesOf(node) {
    return this.events.filter((e) => e.event === 'RealTimeVideoStateChanged' && e.params.nodeIndex === node)
      .map((e) => e.params.state);
  }
  waitState(node, state, timeoutMs = 10000) {
    return this.until(() => (this.statesOf(node).includes(state) ? true : undefined), timeoutMs,
                      'state ' + state + ' of window ' + node + ' (seen ' + JSON.stringify(this.statesOf(node)) + ')');
  }
}

function streamCalls(logFile, name) {
  const text = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
  return text.split('\n').filter((line) => line.startsWith(name + ' '));
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const logFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'live-e2e-')), 'wirelink-calls.log');
  const service = await h.startPushport(out, { env: { WIRELINK_CALL_LOG: logFile } });
  const opened = [];
  let ok = false;
  try {
    const page = new Page(await h.openPageClient(WebSocket, service.port, opened));
    let deviceId = 0;
    const players = [];
    ok = await h.runChecks([
      ['the set-up sequence and the login of a simulated device', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        // Windows made from here on get a close button on their tool bar.
        assert.strictEqual(await page.call('SetCloseBtnEnble', { state: true }), true);
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
      }],
      ['a window the display lacks gets no live video', async () => {
        for (const node of [99, -1]) {
          const answer = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
          assert.strictEqual(answer, -1, 'ConnectRealVideo in window ' + node + ' answered ' + answer);
        }
        // A reply after the connects: what they posted to the page would have come before it.
        assert.deepStrictEqual(JSON.parse(await page.call('GetDecodeTime', { playerID: 999 })), { result: 1, time: '' });
        assert.deepStrictEqual(streamCalls(logFile, 'WIRELINK_RealPlayEx'), [], 'no device stream started');
        assert.deepStrictEqual(page.events.filter((e) => e.event === 'RealTimeVideoStateChanged'), []);
      }],
      ['live video in four windows reports the first picture of each', async () => {
        for (let node = 0; node < 4; ++node) {
          const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel: node, stream: 1, protocol: 0 });
          assert.ok(player > 0, 'ConnectRealVideo in window ' + node + ' answered ' + player);
          players.push(player);
        }
        assert.strictEqual(new Set(players).size, 4, 'one player per window: ' + players);
        for (let node = 0; node < 4; ++node) { await page.waitState(node, 1); }
        const first = page.events.find((e) => e.event === 'StateChanged' && e.params.state === 1);
        assert.ok(first, 'StateChanged with state 1');
        assert.strictEqual(streamCalls(logFile, 'WIRELINK_RealPlayEx').length, 4);
      }],
      ['the screen shows each channel\'s picture in its window', async () => {
        const area = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
        const seen = await waitForChannelPictures(service.port, area);
        assert.ok(!seen.error, seen.error + '; shares of the channel colours: ' + seen.shares);
      }],
      ['the decode time of a playing window, and of a player nobody has', async () => {
        const known = JSON.parse(await page.call('GetDecodeTime', { playerID: players[0] }));
        assert.strictEqual(known.result, 0, JSON.stringify(known));
        assert.match(known.time, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
        assert.deepStrictEqual(JSON.parse(await page.call('GetDecodeTime', { playerID: 999 })), { result: 1, time: '' });
      }],
      ['the same stream asked for another window leaves its first window', async () => {
        const moved = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 1, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
        assert.ok(moved > 0);
        await page.waitState(0, 0);
        await page.waitState(1, 1);
        players[1] = moved;
        players[0] = 0;
      }],
      ['a window\'s close button closes its player and the page hears of it', async () => {
        // Window 3 takes the bottom-right quarter; its close button is the tool bar's rightmost, a
        // 12 x 16 button 2 pixels in from the window's right edge.
        const right = VIDEO.left + VIDEO.width;
        const top = PAGE_TOP + VIDEO.top + VIDEO.height / 2;
        let closed;
        for (const x of [right - 9, right - 11, right - 7, right - 13]) {
          for (const type of ['down', 'up']) {
            await h.screenInput(service.port, { type, x, y: top + 8, button: 'left' });
          }
          closed = await page.until(() => page.events.find((e) => e.event === 'CloseWindow') || undefined, 1000, 'CloseWindow').catch(() => undefined);
          if (closed) { break; }
        }
        assert.ok(closed, 'no "CloseWindow" after clicks on the close button');
        assert.strictEqual(closed.params.nodeIndex, players[3], 'the event carries the closed player id');
        await page.waitState(3, 0);
        players[3] = 0;
      }],
      ['closing the windows ends the device streams', async () => {
        const before = streamCalls(logFile, 'WIRELINK_StopRealPlay').length;
        for (const player of players.filter((p) => p > 0)) {
          assert.strictEqual(await page.call('ClosePlayer', { playerID: player }), true);
        }
        for (const node of [1, 2]) { await page.waitState(node, 0); }
        const stops = streamCalls(logFile, 'WIRELINK_StopRealPlay').length - before;
        assert.strictEqual(stops, 2, 'StopRealPlay calls after the closes: ' + stops);
        assert.strictEqual(streamCalls(logFile, 'WIRELINK_StopRealPlay').length, streamCalls(logFile, 'WIRELINK_RealPlayEx').length,
                           'every device stream that started was stopped');
      }],
      ['without the channel\'s right the answer is -2 and the error text says so', async () => {
        const viewer = await page.call('LoginDevice', Object.assign({}, DEVICE, { userName: 'viewer', password: 'viewer123' }));
        assert.ok(viewer > 0 && viewer !== deviceId, 'the viewer\'s login answered ' + viewer);
        // The device grants the viewer channels 1 and 2; the page's list for it names channel 1 only.
        assert.strictEqual(await page.call('SetAuthorityInfo', { deviceID: viewer, info: '["Monitor_01"]' }), true);
        const refused = await page.call('ConnectRealVideo', { deviceID: viewer, nodeIndex: 2, viewIndex: 0, channel: 3, stream: 1, protocol: 0 });
        assert.strictEqual(refused, -2);
        const error = JSON.parse(await page.call('GetLastError', { svrName: 'ConnectRealVideo' }));
        assert.deepStrictEqual(error, { method: 'ConnectRealVideo', error: 'no authority' });
        const allowed = await page.call('ConnectRealVideo', { deviceID: viewer, nodeIndex: 2, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
        assert.ok(allowed > 0, 'channel 1 answered ' + allowed);
        await page.waitState(2, 1);
        assert.strictEqual(await page.call('ClosePlayer', { playerID: allowed }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(path.dirname(logFile), { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
