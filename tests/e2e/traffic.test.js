// Traffic end to end, as a page does it over the WebSocket: live video of a simulated camera in two
// windows whose tool bars show the traffic buttons; a click on window 1's "CloseVideo" closes it and
// the page hears "CloseWindow"; "ManualSnapPic" on window 0 asks the device for a snapshot of its
// channel; with the rules shown, the channel whose analysis carries two lane rules and lane blocks
// shows a count label beside each lane; a lane report is written as a picture; without a flow
// provider the flow workbooks do not start.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { CHANNEL_COLOURS, DEVICE, shareOfColour } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
// Window 0 shows channel 1, whose analysis has two lanes: the first's rightmost point high in the
// picture, the second's low, so each label has a half of the window of its own.
const LANE_CHANNEL = 1;
const ANALYSIS = {
  channel: LANE_CHANNEL,
  rules: { VideoAnalyseRule: [
    { Class: 'TrafficFlowStat', Type: 'TrafficFlowStat', Name: 'Lane1', Enable: true,
      Config: { DetectRegion: [[800, 1500], [1600, 1200], [1400, 3000], [700, 3200]] } },
    { Class: 'TrafficFlowStat', Type: 'TrafficFlowStat', Name: 'Lane2', Enable: true,
      Config: { DetectRegion: [[800, 5600], [1600, 5800], [1400, 7200], [700, 7000]] } },
  ] },
  // Tag 81, six bytes, then one 16-byte entry per lane with its count at byte 8: 12 and 7.
  packets: [{ type: 16, hex: '5100000000000000' + '10000000000000000c00000000000000' + '10000000000000000700000000000000' }],
};

function calls(logFile, text) {
  const log = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
  return log.split('\n').filter((line) => line.includes(text));
}

async function click(port, x, y) {
  for (const type of ['down', 'up']) {
    const reply = await h.screenInput(port, { type, x, y, button: 'left' });
    assert.strictEqual(reply.status, 200, type + ' at ' + x + ', ' + y + ': ' + JSON.stringify(reply.json));
  }
}

// Pixels of the label's see-through blue box and leader over the reddish channel: blue well above red.
function labelPixels(screen, box) {
  return h.countPixels(screen, box, ([r, , b]) => b > 110 && b > r + 50);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || os.tmpdir(), 'traffic-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  devices.devices.find((d) => d.address === DEVICE.ip).analysis = [ANALYSIS];
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const logFile = path.join(folder, 'calls.log');
  // The reports go into the test's folder, one the launcher's settings let a page use.
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile, WIRELINK_CALL_LOG: logFile },
                                               settings: { pageFileFolders: [folder] } });
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket);
    const players = [];
    // Window 0's label halves on the screen: its quarter of the 2 x 2 grid.
    const win0 = { left: AREA.left, top: AREA.top, width: AREA.width / 2, height: AREA.height / 2 };
    const upper = { left: win0.left, top: win0.top + 16, width: win0.width, height: win0.height / 2 - 16 };
    const lower = { left: win0.left, top: win0.top + win0.height / 2, width: win0.width, height: win0.height / 2 };
    ok = await h.runChecks([
      ['live video of two channels in windows 0 and 1, their tool-bar buttons shown', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('SetIVSEnable', { enable: true }), true);
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        assert.strictEqual(await page.call('SetVisibilityOfAllButtons', { visible: true }), true);
        const deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        for (const [node, channel] of [[0, LANE_CHANNEL], [1, 0]]) {
          const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel, stream: 1, protocol: 0 });
          assert.ok(player > 0, 'ConnectRealVideo in window ' + node + ' answered ' + player);
          players.push(player);
        }
        const screen = await h.waitForScreen(service.port, (s) => shareOfColour(s, AREA, 0, CHANNEL_COLOURS[LANE_CHANNEL]) > 0.4 &&
                                                                  shareOfColour(s, AREA, 1, CHANNEL_COLOURS[0]) > 0.4, 15000);
        assert.ok(!screen.error, screen.error);
      }],
      ['"CloseVideo" on window 1 closes it, the page hears "CloseWindow" and the window is empty', async () => {
        // The tool bar's rightmost button, 2 pixels in from the window's right edge, in its top strip.
        const right = AREA.left + AREA.width;
        let closed;
        for (const x of [right - 9, right - 11, right - 7, right - 13]) {
          await click(service.port, x, AREA.top + 8);
          closed = await page.until(() => page.events.find((e) => e.event === 'CloseWindow') || undefined, 1000, 'CloseWindow').catch(() => undefined);
          if (closed) { break; }
        }
        assert.ok(closed, 'no "CloseWindow" after clicks on the button');
        assert.deepStrictEqual(closed.params, { nodeIndex: 1, playerID: players[1] });
        const screen = await h.waitForScreen(service.port, (s) => shareOfColour(s, AREA, 1, CHANNEL_COLOURS[0]) < 0.05, 10000);
        assert.ok(!screen.error, screen.error + ': window 1 still shows its channel');
      }],
      ['"ManualSnapPic" on window 0 asks the device for a snapshot of its channel', async () => {
        // Left of "CloseVideo": one 13-pixel step further in.
        const right = AREA.left + AREA.width / 2;
        const wanted = 'snapManager.snapshot channel=' + LANE_CHANNEL + ' times=1';
        assert.deepStrictEqual(calls(logFile, wanted), [], 'no snapshot asked before the click');
        let asked = [];
        for (const x of [right - 22, right - 24, right - 20, right - 26]) {
          await click(service.port, x, AREA.top + 8);
          asked = await page.until(() => { const found = calls(logFile, wanted); return found.length ? found : undefined; }, 1000, wanted)
            .catch(() => []);
          if (asked.length) { break; }
        }
        assert.ok(asked.length > 0, 'the device was not asked: ' + calls(logFile, 'snapManager').join(' | '));
        assert.ok(page.events.every((e) => e.event !== 'CloseWindow' || e.params.nodeIndex !== 0), 'window 0 stays open');
      }],
      ['with the rules hidden the labels go, shown again each lane of the channel gets its count label', async () => {
        // Rules are shown from the start: hidden first, the labels' place is measured without them.
        let counts = [];
        assert.strictEqual(await page.call('SetRuleEnable', { enable: false }), true);
        let screen = await h.waitForScreen(service.port, (s) => {
          counts = [labelPixels(s, upper), labelPixels(s, lower)];
          return counts[0] < 60 && counts[1] < 60;
        }, 10000);
        assert.ok(!screen.error, screen.error + ': with the rules hidden, label pixels ' + JSON.stringify(counts));
        const hidden = counts;
        assert.strictEqual(await page.call('SetRuleEnable', { enable: true }), true);
        screen = await h.waitForScreen(service.port, (s) => {
          counts = [labelPixels(s, upper), labelPixels(s, lower)];
          return counts[0] > hidden[0] + 300 && counts[1] > hidden[1] + 300;
        }, 15000);
        if (process.env.TRAFFIC_SCREEN) {
          fs.writeFileSync(process.env.TRAFFIC_SCREEN, (await h.httpRequest(service.port, { path: '/screen.jpg' })).body);
        }
        assert.ok(!screen.error, screen.error + ': label pixels ' + JSON.stringify(counts) + ' against ' + JSON.stringify(hidden));
      }],
      ['a "TrafficFlowLane" report to ".bmp" is a 16-bit picture 700 pixels high', async () => {
        const target = path.join(folder, 'lanes.bmp');
        const data = { reportType: 'TrafficFlowLane', MaxData: 40, YCount: 4, ShowNumber: true, LaneID: 0, LaneCount: 2,
                       params: { info: [10, 11].flatMap((hour) => [1, 2].map((lane) => ({
                         StartTime: '2023-05-01 ' + hour + ':00:00', Lane: lane, MotoVehicles: 5 * lane + hour - 9, NoMotoVehicles: lane }))) } };
        assert.strictEqual(await page.call('MakeReport', { nTimeType: 0, nDirectionStat: 0, nShapeType: 0,
                                                           pchData: JSON.stringify(data), pchPicturePath: target }), true);
        const bytes = fs.readFileSync(target);
        assert.strictEqual(bytes.toString('latin1', 0, 2), 'BM');
        const width = bytes.readInt32LE(18);
        assert.strictEqual(Math.abs(bytes.readInt32LE(22)), 700);
        assert.strictEqual(bytes.readUInt16LE(28), 16);
        assert.strictEqual(bytes.length, bytes.readUInt32LE(10) + width * 700 * 2);
      }],
      ['without a flow provider the workbooks do not start and a stop answers false', async () => {
        assert.strictEqual(await page.call('StartAttachTrafficFlow', { channel: 0, filePath: folder, title: '[]' }), false);
        assert.strictEqual(await page.call('StopAttachTrafficFlow', {}), false);
      }],
      ['closing the last player', async () => {
        assert.strictEqual(await page.call('ClosePlayer', { playerID: players[0] }), true);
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
