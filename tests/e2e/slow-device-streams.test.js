// A slow device holds only the start that asked it. With every network call of every shipped device
// slowed to 2 s by the device library's control line:
// - a record search's batch, a live start, a playback start, a record download's start and a talk's
//   start each answer their usual result after about 2 s (one slowed device call each), while another
//   page's "GetVersion", sent 100 ms into them, answers at once;
// - "LogoutDevice" while a live start waits answers it -4, the device's drop while a playback start
//   waits answers it 0, and a page closed while its download start waits hears nothing and writes
//   nothing; no stream of theirs is handed on, and every live stream handed on is stopped at the end.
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

const SLOW_MS = 2000;
const DAY = '2026-12-14';
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const LIVE = { nodeIndex: 0, viewIndex: 0, channel: 0, stream: 1, protocol: 0 };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const device = h.deviceControl('slow-device-streams-e2e-');
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const addresses = [...new Set(shipped.devices.map((each) => each.address))];
  const service = await h.startPushport(out, { settings: { pageFileFolders: [device.folder] }, env: device.env });
  const opened = [];
  const logLines = () => slow.logLines(device);
  const count = (lines, prefix) => lines.filter((line) => line.startsWith(prefix)).length;
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000, callMs: 60000 });
    const other = await h.openPageSession(WebSocket, service.port, opened);
    await openOneWindow(page, VIDEO);
    let deviceId = await loginDevice(page);
    const search = async () => {
      const handle = await page.call('StartRecordInfoQuerying', { deviceID: deviceId, channel: 0, streamType: 0,
        recordType: 0, startTime: DAY + ' 00:00:00', endTime: DAY + ' 23:59:59', cardInfo: '' });
      assert.ok(handle > 0, 'query handle ' + handle);
      return handle;
    };
    const firstHandle = await search();
    const [record] = JSON.parse(await page.call('FindNextRecordInfo', { handle: firstHandle, count: 2 })).infos;
    assert.ok(record && record.StartTime, 'a record of the day: ' + JSON.stringify(record));

    for (const address of addresses) { device.tell('slow ' + address + ' ' + SLOW_MS); }
    await h.pollUntil(() => count(logLines(), 'control slow ') >= addresses.length, 'the slow lines acted on');

    const whileTheOtherAsks = (method, params) => slow.whileTheOtherAsks(page, other, method, params);
    const heldOnlyItself = (timed, deviceCalls, what) => {
      slow.heldOnlyItself(timed, deviceCalls, SLOW_MS, what);
      assert.ok(timed.callMs < (deviceCalls + 2) * SLOW_MS * h.SLOWDOWN, what + ' took ' + timed.callMs + ' ms');
    };

    ok = await h.runChecks([
      ['a record search answers its batch after its slowed query; another page is not held', async () => {
        const handle = await search();
        const found = await whileTheOtherAsks('FindNextRecordInfo', { handle, count: 2 });
        const infos = JSON.parse(found.result).infos;
        assert.strictEqual(infos[0].StartTime, record.StartTime);
        heldOnlyItself(found, 1, 'FindNextRecordInfo');
        assert.strictEqual(await page.call('StopRecordInfoQuerying', { handle }), true);
      }],
      ['a live start answers its player after its slowed start; another page is not held', async () => {
        const live = await whileTheOtherAsks('ConnectRealVideo', { deviceID: deviceId, ...LIVE });
        assert.ok(live.result > 0, 'player ' + live.result);
        heldOnlyItself(live, 1, 'ConnectRealVideo');
        assert.strictEqual(await page.call('DisConnectAllRealVideo', {}), true);
      }],
      ['a playback start answers its player after its slowed start; another page is not held', async () => {
        const played = await whileTheOtherAsks('PlaybackRemoteRecord', { fileInfo: record, locateTime: record.StartTime });
        assert.ok(played.result > 0, 'player ' + played.result);
        heldOnlyItself(played, 1, 'PlaybackRemoteRecord');
        assert.strictEqual(await page.call('StopPlayBack', {}), true);
      }],
      ['a download start answers its request after its slowed start; another page is not held', async () => {
        const started = await whileTheOtherAsks('DownloadByFile', { fileInfo: record, path: device.folder, savedName: 'slow',
          format: 'dav' });
        assert.ok(started.result > 0, 'request ' + started.result);
        heldOnlyItself(started, 1, 'DownloadByFile');
        assert.strictEqual(await page.call('StopAllDownload', {}), true);
      }],
      ['a talk start answers its talk after its slowed start; another page is not held', async () => {
        const talk = await whileTheOtherAsks('StartIntercom', { deviceID: deviceId });
        assert.strictEqual(talk.result, deviceId);
        heldOnlyItself(talk, 1, 'StartIntercom');
        assert.strictEqual(await page.call('StopIntercom', { deviceID: deviceId }), true);
      }],
      ['"LogoutDevice" while a live start waits answers it -4, and no stream of it is handed on', async () => {
        const mark = logLines().length;
        const live = page.call('ConnectRealVideo', { deviceID: deviceId, ...LIVE });
        await h.sleep(100);
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        assert.strictEqual(await live, -4);
        const lines = logLines().slice(mark);
        assert.strictEqual(count(lines, 'WIRELINK_SetRealDataCallBack'), 0, 'a stream handed on: ' + JSON.stringify(lines));
        deviceId = await loginDevice(page);
      }],
      ['the drop of the device while a playback start waits answers it 0', async () => {
        const handle = await search();
        const [again] = JSON.parse(await page.call('FindNextRecordInfo', { handle, count: 2 })).infos;
        const played = page.call('PlaybackRemoteRecord', { fileInfo: again, locateTime: again.StartTime });
        await h.sleep(100);
        device.tell('drop ' + DEVICE.ip);
        assert.strictEqual(await played, 0);
        device.tell('restore ' + DEVICE.ip);
        await h.pollUntil(() => count(logLines(), 'control restore ') >= 1, 'the restore acted on');
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        deviceId = await loginDevice(page);
      }],
      ['a page closed while its download start waits hears nothing, and nothing of it is written', async () => {
        const closing = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000, callMs: 60000 });
        await openOneWindow(closing, VIDEO);
        const closingDevice = await loginDevice(closing);
        const mark = logLines().length;
        closing.call('DownloadByFile', { fileInfo: record, path: device.folder, savedName: 'closed', format: 'dav' })
          .catch(() => {});
        await h.sleep(100);
        closing.socket.terminate();
        // The close's logout ends the waiting start; nothing of it reaches a file.
        await h.pollUntil(() => count(logLines().slice(mark), 'WIRELINK_Logout') >= 1, 'the closed page logged out', 20000);
        assert.ok(closingDevice > 0);
        assert.ok(!fs.existsSync(path.join(device.folder, 'closed.dav')), 'the closed page\'s download was written');
      }],
      ['every live stream handed on was stopped', async () => {
        assert.strictEqual(await page.call('DisConnectAllRealVideo', {}), true);
        const lines = logLines();
        assert.ok(count(lines, 'WIRELINK_StopRealPlay') >= count(lines, 'WIRELINK_SetRealDataCallBack'),
                  'a live stream left running');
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
