// Remote playback as a page does it over the WebSocket: log in to the simulated device, search a
// day's records, play one in a window, pause, go faster, back to normal, stop; then two windows
// joined in one play group.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { openCallSession } = require('./lib/records');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const DAY = '2026-12-14';
const opened = [];

async function waitFor(read, test, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let value;
  for (;;) {
    value = await read();
    if (test(value)) { return value; }
    if (Date.now() > deadline) { throw new Error(what + ': last ' + JSON.stringify(value)); }
    await h.sleep(50);
  }
}

// After a pause, frames already on their way may still move the play time on a loaded machine: the
// time once two reads 300 ms apart agree.
async function settledPlayTime(page, what, timeoutMs = 10000) {
  let last = await page.call('GetPlayTime');
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    await h.sleep(300);
    const now = await page.call('GetPlayTime');
    if (now === last) { return now; }
    if (Date.now() > deadline) { throw new Error(what + ': the play time still moves, last ' + JSON.stringify(now)); }
    last = now;
  }
}

// Logged in to the simulated device with the page's protocol chosen, as the example page does.
async function startPage(port) {
  const page = await openCallSession(WebSocket, port, opened);
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  // Unknown methods answer with an exception code rather than not at all.
  await page.call('ConfirmSupportCapability', { capability: 'MethodCallExceptionCode' });
  // Four windows when the multi-window display is installed (an exception code without it).
  const display = await page.call('CreateMultiNodeDisplay', { num: 4 });
  const device = await page.call('LoginDevice', { ip: '192.168.1.108', svrPort: 37777, userName: 'admin',
                                                  password: 'admin123', rtspPort: 554, protocol: 'TCP' });
  assert.ok(typeof device === 'number' && device > 0, 'login: ' + JSON.stringify(device));
  return { page, device, display };
}

// The records of channel 0 on the day, two to a page.
async function searchDay(page, device) {
  const handle = await page.call('StartRecordInfoQuerying', { deviceID: device, channel: 0, streamType: 0,
    recordType: 0, startTime: DAY + ' 00:00:00', endTime: DAY + ' 23:59:59', cardInfo: '' });
  assert.ok(handle > 0, 'query handle ' + handle);
  const records = [];
  for (let pageNo = 0; pageNo < 10; ++pageNo) {
    const text = await page.call('FindNextRecordInfo', { handle, count: 2 });
    if (text === '') { break; }
    const found = JSON.parse(text);
    records.push(...found.infos);
  }
  assert.strictEqual(await page.call('StopRecordInfoQuerying', { handle }), true);
  return records;
}

function timeOf(text) { return text.replace(' stop', ''); }

async function main() {
  const out = h.requireInstall();
  if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Devlink.so'))) {
    h.skip('the media component or the device client is not built');
  }
  const service = await h.startPushport(out);
  let ok = false;
  try {
    ok = await h.runChecks([
      ['search a day, play a record, pause, faster, normal, stop', async () => {
        const { page, device } = await startPage(service.port);
        const records = await searchDay(page, device);
        assert.ok(records.length >= 3, 'records of the day: ' + JSON.stringify(records));
        assert.deepStrictEqual(records.map((r) => r.FileIndex), records.map((r, i) => i));
        const record = records[0];
        assert.strictEqual(record.StartTime, DAY + ' 08:00:00');

        const playerId = await page.call('PlaybackRemoteRecord', { fileInfo: record, locateTime: record.StartTime });
        assert.ok(playerId > 0, 'player id ' + playerId);
        // The frames carry the record's time: the play time is inside the record.
        const playing = await waitFor(() => page.call('GetPlayTime'), (t) => t.startsWith(DAY + ' 08:0'), 'play time');
        assert.ok(timeOf(playing) >= record.StartTime && timeOf(playing) <= record.EndTime, playing);

        assert.strictEqual(await page.call('PausePlayBack'), true);
        const paused = await settledPlayTime(page, 'the pause');
        await h.sleep(1200);
        assert.strictEqual(await page.call('GetPlayTime'), paused, 'the picture stands while paused');

        assert.strictEqual(await page.call('FastPlayBack'), true);
        await waitFor(() => page.call('GetPlayTime'), (t) => t > paused, 'faster play resumes');
        assert.strictEqual(await page.call('SlowPlayBack'), true);
        const normal = await page.call('GetPlayTime');
        await waitFor(() => page.call('GetPlayTime'), (t) => t > normal, 'normal play goes on', 5000);

        assert.strictEqual(await page.call('StopPlayBack'), true);
        assert.strictEqual(await page.call('GetPlayTime'), '');
        // The same window plays again with the same player.
        assert.strictEqual(await page.call('PlaybackRemoteRecord', { fileInfo: records[1], locateTime: records[1].StartTime }), playerId);
        assert.strictEqual(await page.call('StopPlayBack'), true);
      }],
      ['two windows in one play group', async () => {
        // With the multi-window display the two records play in nodes 0 and 1; without it every
        // playback lands in the one window there is.
        const { page, device, display } = await startPage(service.port);
        const records = await searchDay(page, device);
        const windows = [];
        const players = [];
        for (const node of [0, 1]) {
          const player = await page.call('PlaybackRemoteRecord', { viewIndex: node, deviceID: device,
                                                                   fileInfo: records[node], locateTime: records[node].StartTime });
          assert.ok(player > 0, 'player of node ' + node + ': ' + player);
          players.push(player);
          windows.push(display === true ? await page.call('GetWinID', { nodeIndex: node, viewIndex: 0 }) : 0);
        }
        console.log('     display ' + JSON.stringify(display) + ', grouped windows ' + JSON.stringify(windows) + ', players ' + JSON.stringify(players));
        if (display === true) { assert.notStrictEqual(players[0], players[1]); }
        assert.strictEqual(await page.call('setPlayRefWin', { nWinID: windows[0], enable: true }), true);
        await waitFor(() => page.call('GetPlayTime'), (t) => t.startsWith(DAY), 'grouped play time');
        assert.strictEqual(await page.call('PausePlayBack'), true);
        const paused = await settledPlayTime(page, 'the group pause');
        await h.sleep(1000);
        assert.strictEqual(await page.call('GetPlayTime'), paused, 'the group stands');
        assert.strictEqual(await page.call('ResumePlayBack'), true);
        await waitFor(() => page.call('GetPlayTime'), (t) => t > paused, 'the group plays on');
        assert.strictEqual(await page.call('setPlayRefWin', { nWinID: windows[1], enable: true }), true);
        assert.strictEqual(await page.call('setPlayRefWin', { nWinID: windows[1], enable: false }), true);
        assert.strictEqual(await page.call('setPlayRefWin', { nWinID: windows[1], enable: false }), true);
      }],
    ]);
  } finally {
    for (const socket of opened.splice(0)) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
