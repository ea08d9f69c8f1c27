// A slow device holds only the call that asked it: the serial channel's creation, a listen server's
// start, a multi-record batch's record starts and the device's snapshot. With every network call of the
// shipped camera (and of the listen address) slowed by the device library's control line:
// - "CreateTransComChannel", "StartDevciceDetection" and "CrabOnePicture" with the device as snapshot
//   source answer their usual result after about the slow time, while another page's "GetVersion", sent
//   100 ms into them, answers within 100 ms (times the slowdown);
// - a "DownloadMultiRecords" batch downloads its record while another page's "GetVersion" answers at
//   once all along;
// - "LogoutDevice" while the channel's creation, the snapshot or the batch's record waits answers 0
//   (false, the record's failure), with no channel or file left of it; a page closed while its listen
//   server starts leaves the address free for the next page.
// The harness fails the test on any network call made on the component thread.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice } = require('./lib/live');
const slow = require('./lib/slow-device');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SLOW_MS = 1500;
const DAY = '2026-12-14';
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const SERIAL = { comType: 1, baudrate: 9600, databits: 8, stopbits: 1, parity: 0 };
const LISTEN = { svrIP: '127.0.0.1', port: 9700 };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const device = h.deviceControl('slow-device-serial-e2e-');
  const service = await h.startPushport(out, { settings: { pageFileFolders: [device.folder] }, env: device.env });
  const opened = [];
  const logLines = () => slow.logLines(device);
  const count = (lines, prefix) => lines.filter((line) => line.startsWith(prefix)).length;
  const newPage = () => h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000, callMs: 60000 });
  let ok = false;
  try {
    const page = await newPage();
    const other = await newPage();
    await openOneWindow(page, VIDEO);
    let deviceId = await loginDevice(page);
    const slowDown = (address, ms) => slow.slowDown(device, address, ms);
    await slowDown(DEVICE.ip, SLOW_MS);
    const whileTheOtherAsks = (method, params) => slow.whileTheOtherAsks(page, other, method, params);
    const heldOnlyItself = (timed, deviceCalls, what) => slow.heldOnlyItself(timed, deviceCalls, SLOW_MS, what);
    // The call sent now and answered later, with "LogoutDevice" sent 100 ms into it: the call answers
    // by the time the logout has.
    const loggedOutWhile = async (method, params) => {
      const mark = logLines().length;
      let answered = false;
      const call = page.call(method, params).then((result) => { answered = true; return result; });
      await h.sleep(100);
      assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
      await h.pollUntil(() => answered, method + ' answered after the logout', 1000);
      const result = await call;
      deviceId = await loginDevice(page);
      return { result, lines: logLines().slice(mark) };
    };
    const batch = (spans, event = 'Gate') => page.call('DownloadMultiRecords', {
      deviceID: deviceId,
      fileInfo: JSON.stringify(spans.map(([from, to], i) => ({ Channel: 0, StartTime: DAY + ' ' + from, EndTime: DAY + ' ' + to,
                                                               UTC: 1797235200 + i, Event: event, PlateNumber: 'P' + i }))),
      infoEx: JSON.stringify({ Format: 'dav', TimeSpan: 0, SaveDir: device.folder }),
    });
    const outcome = (from) => page.until(() => page.events.slice(from).find((e) => e.event === 'RelateVideoDownProcess' &&
                                                                             e.params.code !== 0), 30000, 'the record\'s outcome');

    ok = await h.runChecks([
      ['"CreateTransComChannel" answers its channel after its slowed creation; another page is not held', async () => {
        const created = await whileTheOtherAsks('CreateTransComChannel', SERIAL);
        assert.ok(created.result > 0, 'channel ' + created.result);
        heldOnlyItself(created, 1, 'CreateTransComChannel');
        assert.strictEqual(await page.call('CreateTransComChannel', SERIAL), created.result, 'the slot\'s open channel');
        assert.strictEqual(await page.call('DestroyTransComChannel', { Trans232Handle: created.result }), true);
      }],
      ['"LogoutDevice" while the channel\'s creation waits answers it 0, and no channel is left open', async () => {
        const { result, lines } = await loggedOutWhile('CreateTransComChannel', SERIAL);
        assert.strictEqual(result, 0);
        assert.ok(count(lines, 'WIRELINK_CreateTransComChannel') >= 1, 'the creation reached the device');
        const next = await page.call('CreateTransComChannel', SERIAL);
        assert.ok(next > 0, 'the slot opens again: ' + next);
        assert.strictEqual(await page.call('DestroyTransComChannel', { Trans232Handle: next }), true);
      }],
      ['"StartDevciceDetection" answers its listening after its slowed start; another page is not held', async () => {
        await slowDown(LISTEN.svrIP + ' ' + LISTEN.port, SLOW_MS);
        const started = await whileTheOtherAsks('StartDevciceDetection', LISTEN);
        assert.ok(started.result > 0, 'listening ' + started.result);
        heldOnlyItself(started, 1, 'StartDevciceDetection');
        assert.strictEqual(await page.call('StopDeviceDetection', { id: started.result }), true);
      }],
      ['a page closed while its listen server starts leaves the address free', async () => {
        const closing = await newPage();
        await openOneWindow(closing, VIDEO);
        await openOneWindow(other, VIDEO);
        const mark = logLines().length;
        closing.call('StartDevciceDetection', LISTEN).catch(() => {});
        await h.sleep(100);
        closing.socket.terminate();
        // The start ends on its worker (a server it got is stopped there, nobody hearing of it).
        await h.sleep(SLOW_MS * h.SLOWDOWN);
        assert.ok(count(logLines().slice(mark), 'WIRELINK_ListenServer') >= 1, 'the start reached the library');
        await slowDown(LISTEN.svrIP + ' ' + LISTEN.port, 0);
        const again = await other.call('StartDevciceDetection', LISTEN);
        assert.ok(again > 0, 'the address listened on again: ' + again);
        assert.strictEqual(await other.call('StopDeviceDetection', { id: again }), true);
      }],
      ['a batch downloads its record on the slowed camera; another page is not held meanwhile', async () => {
        const from = page.events.length;
        const number = await batch([['08:00:00', '08:00:02']]);
        assert.ok(number > 0, 'batch ' + number);
        let longest = 0;
        let ended;
        while (!(ended = page.events.slice(from).find((e) => e.event === 'RelateVideoDownProcess' && e.params.code !== 0))) {
          const asked = Date.now();
          assert.ok(await other.call('GetVersion', {}));
          longest = Math.max(longest, Date.now() - asked);
          await h.sleep(300);
        }
        assert.strictEqual(ended.params.code, 1, 'the record\'s outcome ' + JSON.stringify(ended.params));
        assert.ok(longest < 100 * h.SLOWDOWN, 'the other page waited ' + longest + ' ms during the batch');
      }],
      ['"LogoutDevice" while a batch\'s record starts fails the record, with no file left', async () => {
        const from = page.events.length;
        const mark = logLines().length;
        assert.ok(await batch([['08:01:00', '08:01:02']], 'Cut') > 0);
        await h.pollUntil(() => count(logLines().slice(mark), 'WIRELINK_PlayBackByTimeEx') >= 1, 'the record\'s start sent');
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        assert.strictEqual((await outcome(from)).params.code, -3);
        await h.sleep(SLOW_MS);
        const left = fs.readdirSync(device.folder).filter((name) => name.startsWith('Cut_'));
        assert.deepStrictEqual(left, [], 'the failed record left files');
        deviceId = await loginDevice(page);
      }],
      ['"CrabOnePicture" from the device answers true after its slowed snapshot; another page is not held', async () => {
        assert.strictEqual(await page.call('SetSnapSource', { szSnapSource: 'DevSanp' }), true);
        const from = page.events.length;
        const taken = await whileTheOtherAsks('CrabOnePicture', { format: 1, path: device.folder, open: false });
        assert.strictEqual(taken.result, true);
        heldOnlyItself(taken, 1, 'CrabOnePicture');
        const saved = page.events.slice(from).filter((e) => e.event === 'CatchPicture');
        assert.strictEqual(saved.length, 1, 'one picture saved');
        assert.ok(fs.existsSync(saved[0].params.name), saved[0].params.name);
      }],
      ['"LogoutDevice" while the device\'s snapshot waits answers it false', async () => {
        const { result } = await loggedOutWhile('CrabOnePicture', { format: 1, path: device.folder, open: false });
        assert.strictEqual(result, false);
        assert.strictEqual(await page.call('SetSnapSource', { szSnapSource: 'LocalSanp' }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(device.folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
