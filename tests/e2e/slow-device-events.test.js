// The event reception and the people-count search of a slow device hold only the call that asked.
// With every network call of the camera slowed by the device library's control line:
// - "StartRecvFacePic" (the device's name and serial for its folder, then the subscription on the
//   device's worker) answers true after about the slow time of each naming call, while another
//   page's "GetVersion", sent 100 ms into it, answers at once; the subscription follows on the worker
//   and "StopRecvFacePic" ends it;
// - "StartTrafficDataQuery" answers what it answers unslowed, and a query and a stop sent back to
//   back answer in the order sent;
// - "LogoutDevice", or the page's close, while a start waits: the start answers false (or nobody)
//   and no subscription is made for it; no call is made on the ended login.
// The harness fails the test on any network call made on the component thread.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const slow = require('./lib/slow-device');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SLOW_MS = 1000;
const AT_ONCE_MS = 100 * h.SLOWDOWN;
const ATTACH = /^WIRELINK_AttachTransmitInfo .*snapManager\.attachFileProc/;
const DETACH = /^WIRELINK_DetachTransmitInfo .*snapManager\.detachFileProc/;
const QUERY = { channel: 0, startTime: '2024-01-01 00:00:00', endTime: '2024-01-02 00:00:00', ruleType: 0,
                granularity: 0, MinStayTime: 0 };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const device = h.deviceControl('slow-device-events-e2e-');
  const live = path.join(device.folder, 'live');
  const service = await h.startPushport(out, { settings: { pageFileFolders: [device.folder] }, env: device.env });
  const opened = [];
  const logLines = () => slow.logLines(device);
  const since = (mark, pattern) => logLines().slice(mark).filter((line) => pattern.test(line)).length;
  const openPage = async () => {
    const page = await h.openPageSession(WebSocket, service.port, opened, { callMs: 60000 });
    assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
    assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
    await page.call('NoticeInitializedSignal', {});
    assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: live }), true);
    return page;
  };
  let ok = false;
  try {
    const page = await openPage();
    const other = await openPage();
    let deviceId = await page.call('LoginDevice', DEVICE);
    assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);

    // The call, and the other page's "GetVersion" 100 ms into it: both answers and their times.
    const whileTheOtherAsks = async (method, params) => {
      const started = Date.now();
      const answer = page.call(method, params);
      await h.sleep(100);
      const asked = Date.now();
      const version = await other.call('GetVersion', {});
      const otherMs = Date.now() - asked;
      const result = await answer;
      return { result, version, otherMs, callMs: Date.now() - started };
    };
    const heldOnlyItself = (timed, deviceCalls, what) => {
      assert.ok(timed.version, 'GetVersion answered ' + JSON.stringify(timed.version));
      assert.ok(timed.otherMs <= AT_ONCE_MS, 'the other page waited ' + timed.otherMs + ' ms during ' + what);
      assert.ok(timed.callMs >= deviceCalls * SLOW_MS * 0.9, what + ' answered after ' + timed.callMs + ' ms, before its ' +
                deviceCalls + ' slowed calls');
    };

    ok = await h.runChecks([
      ['"StartRecvFacePic" on the slowed camera answers true after the calls naming its folder; another page is not held', async () => {
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true, 'unslowed');
        assert.strictEqual(await page.call('StopRecvFacePic', { nChannel: 0 }), true);
        await slow.slowDown(device, DEVICE.ip, SLOW_MS);
        const mark = logLines().length;
        // The name and the serial (the configuration's object is known from the first start).
        const start = await whileTheOtherAsks('StartRecvFacePic', { nChannel: 0 });
        assert.strictEqual(start.result, true);
        heldOnlyItself(start, 3, 'StartRecvFacePic');
        await h.pollUntil(() => since(mark, ATTACH) === 1 || undefined, 'the subscription made on the worker', 20000);
        const stop = await whileTheOtherAsks('StopRecvFacePic', { nChannel: 0 });
        assert.strictEqual(stop.result, true);
        assert.ok(stop.otherMs <= AT_ONCE_MS, 'the other page waited ' + stop.otherMs + ' ms during the stop');
        await h.pollUntil(() => since(mark, DETACH) === 1 || undefined, 'the subscription ended on the worker', 20000);
      }],
      ['"StartTrafficDataQuery" answers as unslowed; a query and a stop sent back to back answer in order', async () => {
        await slow.slowDown(device, DEVICE.ip, 0);
        const unslowed = await page.call('StartTrafficDataQuery', { deviceID: deviceId, ...QUERY });
        await slow.slowDown(device, DEVICE.ip, SLOW_MS);
        const start = await whileTheOtherAsks('StartTrafficDataQuery', { deviceID: deviceId, ...QUERY });
        assert.strictEqual(start.result, unslowed);
        heldOnlyItself(start, 1, 'StartTrafficDataQuery');
        const order = [];
        await Promise.all([
          page.call('QueryTrafficData', { token: unslowed, beginIndex: 0, count: 1 }).then((r) => order.push(['query', r])),
          page.call('StopTrafficDataQuery', { token: unslowed }).then((r) => order.push(['stop', r])),
        ]);
        assert.deepStrictEqual(order.map(([what]) => what), ['query', 'stop'], JSON.stringify(order));
      }],
      ['"LogoutDevice" while a slowed start waits: the start answers false and nothing is subscribed', async () => {
        const mark = logLines().length;
        const start = page.call('StartRecvFacePic', { nChannel: 0 });
        await h.sleep(300);
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        assert.strictEqual(await start, false);
        await h.sleep(2 * SLOW_MS);
        assert.strictEqual(since(mark, ATTACH), 0, 'no subscription for the ended login');
        deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
      }],
      ['the page\'s close while a slowed start waits: another page is not held, nothing is subscribed', async () => {
        const closing = await openPage();
        assert.ok((await closing.call('LoginDevice', DEVICE)) > 0);
        const mark = logLines().length;
        await slow.closedWhileItWaits(closing, other, 'StartRecvFacePic', { nChannel: 0 }, AT_ONCE_MS);
        await h.sleep(3 * SLOW_MS);
        assert.strictEqual(since(mark, ATTACH), 0, 'no subscription after the close');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(device.folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.log('FAIL ' + (error && error.stack ? error.stack : error)); process.exit(1); });
