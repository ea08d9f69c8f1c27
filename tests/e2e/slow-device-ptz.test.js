// A slow camera holds only the PTZ call that asked it. With every network call of the camera slowed
// to 2 s by the device library's control line:
// - the first move of the live window's camera (its object asked for over JSON-RPC) and "GetObjectID"
//   answer their usual result after about 2 s, while another page's "GetVersion", sent 100 ms into
//   them, answers at once;
// - a move and its stop sent back to back reach the camera in that order and answer in that order;
// - "LogoutDevice" or the device's drop while a first move waits answers the move false, and no move
//   reaches the ended login; a page closed while its first move waits moves nothing;
// - the manual calibration's "OpenCalibrationVideo" answers true at once (its two live starts go to the
//   device's worker), another page is not held, and the streams reach the views after the slow time;
//   a logout while they start leaves no stream running;
// - the device web's "SetSystemTime" answers true after its slowed call, another page not held, and
//   false when the device logs out while it waits.
// The harness fails the test on any network call made on the component thread.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');
const slow = require('./lib/slow-device');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const SLOW_MS = 2000;
const VIDEO = { left: 0, top: 0, width: 704, height: 592 };
const MOVE = /^WIRELINK_QVPTZControlEx /;
const INSTANCE = /^WIRELINK_TransmitInfo.*ptz\.factory\.instance/;
const count = (lines, prefix) => lines.filter((line) => line.startsWith(prefix)).length;
// The play handles of the lines that start with prefix.
const plays = (lines, prefix) => lines.filter((line) => line.startsWith(prefix)).map((line) => / play=(\d+)/.exec(line)[1]);

// A page with the manual calibration's two views (a display of four windows) and its own login.
async function calibrationPage(page) {
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
  const deviceId = await loginDevice(page);
  assert.strictEqual(await page.call('EnableManualCalibration', { enable: true }), true);
  return deviceId;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const device = h.deviceControl('slow-device-ptz-e2e-');
  const service = await h.startPushport(out, { env: { ...device.env } });
  const opened = [];
  const logLines = () => slow.logLines(device);
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000, callMs: 60000 });
    const other = await h.openPageSession(WebSocket, service.port, opened);
    await openOneWindow(page, VIDEO);
    // A fresh login with live video: the camera's object is not known yet.
    const freshLive = async () => {
      const id = await loginDevice(page);
      page.events.length = 0;
      await connectLive(page, id);
      await page.until(firstPictureShown(page.events), 20000, 'the first live picture');
      return id;
    };
    let deviceId = await freshLive();
    const calibration = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000, callMs: 60000 });
    let calibrationDevice = await calibrationPage(calibration);
    let calibrationMark = 0;
    await slow.slowDown(device, DEVICE.ip, SLOW_MS);

    const slowDown = (ms) => slow.slowDown(device, DEVICE.ip, ms);
    // A new login, made at full speed, whose camera object is not known yet; the camera slowed again.
    const slowedFreshLive = async (loggedIn) => {
      await page.call('LogoutDevice', { deviceID: loggedIn });
      await slowDown(0);
      const id = await freshLive();
      await slowDown(SLOW_MS);
      return id;
    };
    const whileTheOtherAsks = (method, params) => slow.whileTheOtherAsks(page, other, method, params);
    const heldOnlyItself = (timed, deviceCalls, what) => slow.heldOnlyItself(timed, deviceCalls, SLOW_MS, what);

    ok = await h.runChecks([
      ['the first move answers true after its slowed object request; another page is not held', async () => {
        const mark = logLines().length;
        const move = await whileTheOtherAsks('MoveUpwards', { verticalSpeed: 6, flag: true });
        assert.strictEqual(move.result, true);
        heldOnlyItself(move, 1, 'the first MoveUpwards');
        const lines = logLines().slice(mark);
        assert.ok(lines.findIndex((line) => INSTANCE.test(line)) < lines.findIndex((line) => MOVE.test(line)),
                  'the object, then the move: ' + JSON.stringify(lines));
        assert.strictEqual(await page.call('MoveUpwards', { verticalSpeed: 6, flag: false }), true);
      }],
      ['"GetObjectID" of a channel not asked yet answers its object after the slowed request', async () => {
        deviceId = await slowedFreshLive(deviceId);
        const asked = await whileTheOtherAsks('GetObjectID', { deviceID: deviceId, winID: 0 });
        assert.ok(asked.result > 0, 'GetObjectID answered ' + asked.result);
        heldOnlyItself(asked, 1, 'GetObjectID');
        assert.strictEqual(await page.call('GetObjectID', { deviceID: deviceId, winID: 0 }), asked.result, 'kept');
      }],
      ['a move and its stop sent back to back reach the camera and answer in that order', async () => {
        deviceId = await slowedFreshLive(deviceId);
        const mark = logLines().length;
        const answers = [];
        const on = page.call('MoveLeft', { levelSpeed: 3, flag: true }).then((v) => { answers.push(['on', v]); });
        const off = page.call('MoveLeft', { levelSpeed: 3, flag: false }).then((v) => { answers.push(['off', v]); });
        await Promise.all([on, off]);
        assert.deepStrictEqual(answers, [['on', true], ['off', true]]);
        const moves = logLines().slice(mark).filter((line) => MOVE.test(line));
        assert.strictEqual(moves.length, 2, JSON.stringify(moves));
        assert.ok(/ stop=0/.test(moves[0]) && / stop=1/.test(moves[1]), 'the start, then the stop: ' + JSON.stringify(moves));
      }],
      ['"LogoutDevice" while a first move waits answers it false, and no move reaches the ended login', async () => {
        deviceId = await slowedFreshLive(deviceId);
        const mark = logLines().length;
        const move = page.call('MoveRight', { levelSpeed: 4, flag: true });
        await h.sleep(100);
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        assert.strictEqual(await move, false);
        await h.sleep(SLOW_MS);
        const lines = logLines().slice(mark);
        assert.ok(lines.some((line) => line.startsWith('WIRELINK_Logout')), 'the logout reached the device: ' + JSON.stringify(lines));
        assert.ok(!lines.some((line) => MOVE.test(line)), 'a move after the logout: ' + JSON.stringify(lines));
        device.tell('slow ' + DEVICE.ip + ' 0');
        deviceId = await loginDevice(page);
      }],
      ['the drop of the device while a first move waits answers it false and moves nothing', async () => {
        deviceId = await slowedFreshLive(deviceId);
        const mark = logLines().length;
        const move = page.call('MoveLower', { verticalSpeed: 2, flag: true });
        await h.sleep(100);
        device.tell('drop ' + DEVICE.ip);
        assert.strictEqual(await move, false);
        device.tell('restore ' + DEVICE.ip);
        await h.pollUntil(() => count(logLines(), 'control restore ') >= 1, 'the restore acted on');
        assert.ok(!logLines().slice(mark).some((line) => MOVE.test(line)), 'a move after the drop: ' + JSON.stringify(logLines().slice(mark)));
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        await slowDown(0);
        deviceId = await loginDevice(page);
      }],
      ['a page closed while its first move waits moves nothing', async () => {
        const closing = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000, callMs: 60000 });
        await openOneWindow(closing, VIDEO);
        const closingDevice = await loginDevice(closing);
        closing.events.length = 0;
        await connectLive(closing, closingDevice);
        await closing.until(firstPictureShown(closing.events), 20000, 'the closing page\'s first live picture');
        await slowDown(SLOW_MS);
        const mark = logLines().length;
        closing.call('MoveUpperRight', { verticalSpeed: 2, levelSpeed: 2, flag: true }).catch(() => {});
        await h.sleep(100);
        closing.socket.terminate();
        await h.pollUntil(() => count(logLines().slice(mark), 'WIRELINK_Logout') >= 1 || undefined, 'the closed page logged out', 20000);
        await h.sleep(SLOW_MS);
        assert.ok(!logLines().slice(mark).some((line) => MOVE.test(line)), 'the closed page moved the camera');
        await slowDown(0);
      }],
      ['"SetSystemTime" answers true after its slowed call; another page is not held; a logout makes it false', async () => {
        await slowDown(SLOW_MS);
        const clock = { year: 2024, month: 3, day: 5, hour: 7, minut: 8, second: 9 };
        const mark = logLines().length;
        const set = await whileTheOtherAsks('SetSystemTime', clock);
        assert.strictEqual(set.result, true, 'the clock: ' + JSON.stringify(logLines().slice(mark)));
        heldOnlyItself(set, 1, 'SetSystemTime');
        const waiting = page.call('SetSystemTime', clock);
        await h.sleep(100);
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        assert.strictEqual(await waiting, false, 'the clock whose login ended');
        device.tell('slow ' + DEVICE.ip + ' 0');
        deviceId = await loginDevice(page);
      }],
      ['"OpenCalibrationVideo" answers true at once; its streams reach the views after the slow time', async () => {
        await slowDown(SLOW_MS);
        const mark = logLines().length;
        calibrationMark = mark;
        const started = Date.now();
        const open = await slow.whileTheOtherAsks(calibration, other, 'OpenCalibrationVideo', { ipcChannel: 1, ptzChannel: 2 });
        assert.strictEqual(open.result, true);
        assert.ok(open.otherMs < 100 * h.SLOWDOWN, 'the other page waited ' + open.otherMs + ' ms');
        assert.ok(open.callMs < SLOW_MS, 'the views\' starts held the call ' + open.callMs + ' ms');
        await h.pollUntil(() => count(logLines().slice(mark), 'WIRELINK_SetRealDataCallBack') >= 2 || undefined,
                          'both streams handed to the views', 30000);
        assert.ok(Date.now() - started >= SLOW_MS * 0.9, 'the streams came before the slow time');
      }],
      ['"LogoutDevice" while the calibration views\' streams start leaves no stream running', async () => {
        const mark = logLines().length;
        assert.strictEqual(await calibration.call('OpenCalibrationVideo', { ipcChannel: 2, ptzChannel: 1 }), true);
        await h.sleep(100);
        assert.strictEqual(await calibration.call('LogoutDevice', { deviceID: calibrationDevice }), true);
        await h.sleep(2 * SLOW_MS);
        const lines = logLines().slice(mark);
        assert.ok(count(lines, 'WIRELINK_Logout') >= 1, 'the logout reached the device: ' + JSON.stringify(lines));
        // The views' streams, those of the first opening and any of this one, were all stopped.
        const since = logLines().slice(calibrationMark);
        const stopped = new Set(plays(since, 'WIRELINK_StopRealPlay '));
        const left = plays(since, 'WIRELINK_SetRealDataCallBack ').filter((play) => !stopped.has(play));
        assert.deepStrictEqual(left, [], 'calibration streams left running: ' + JSON.stringify(since));
        device.tell('slow ' + DEVICE.ip + ' 0');
        calibrationDevice = await loginDevice(calibration);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    require('fs').rmSync(device.folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
