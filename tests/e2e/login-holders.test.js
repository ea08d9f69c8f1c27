// Holders that end with the login of the device the page named, as the device library's call log and
// the screen picture show them. The harness fails the test when the library refuses any call on an
// ended login, so every road here also shows that no holder calls with a dead handle:
// - radar live targets: detached before "LogoutDevice", a repeated login and the page's close, and
//   cleared from the map; cleared at a drop and attached again at the return on the same login;
// - a record search: closed on each road ("FindNextRecordInfo" "" and "StopRecordInfoQuerying" false
//   with no device call), unknown handles false too; a new login searches again;
// - a multi-record batch: the logout fails its records left at once (code -3), a batch for a device
//   not logged in is refused with -6, a new login takes batches again;
// - a dome's stop that the device missed outlives the page: the next page's login sends it first.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');
const { MAP_PATH, STAYING, radarDevice, mapOnScreen, onScreen, markerAt } = require('./lib/radar');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const DAY = '2026-12-14';
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const AREA = { left: VIDEO.left, top: 80 + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
const STOP_LEFT = /^WIRELINK_QVPTZControlEx .*channel=0 command=2 .*stop=1$/;
const DETACH = /method=radarAdaptor\.detachAlarmPointInfo/;
const ATTACH = /method=radarAdaptor\.attachAlarmPointInfo/;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const device = h.deviceControl('login-holders-e2e-');
  const folder = device.folder;
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [radarDevice(shipped, { ip: DEVICE.ip })] }));
  const service = await h.startPushport(out, {
    settings: { pageFileFolders: [folder] },
    env: { WIRELINK_DEVICES: devicesFile, ...device.env },
  });
  const port = service.port;
  const opened = [];
  const tellDevice = device.tell;
  const logLines = () => device.logged().split('\n').filter(Boolean);
  const newPage = () => h.openPageSession(WebSocket, port, opened, { callMs: 30000 });
  // The call-log lines from `mark` on, once the logout is among them.
  const untilLogout = (mark, what) => h.pollUntil(() => {
    const lines = logLines().slice(mark);
    return lines.some((line) => line.startsWith('WIRELINK_Logout')) ? lines : undefined;
  }, 'the logout of ' + what);
  // The roads that end a login; each ends the page's login of `deviceId`.
  const roads = [
    { name: 'LogoutDevice', end: (page, id) => page.call('LogoutDevice', { deviceID: id }) },
    { name: 'a repeated LoginDevice', end: (page) => page.call('LoginDevice', DEVICE) },
    { name: "the page's close", end: (page) => { page.socket.terminate(); } },
  ];
  const windowPage = async () => {
    const page = await newPage();
    await openOneWindow(page, VIDEO);
    return { page, deviceId: await loginDevice(page) };
  };
  // A page whose window 0 shows the radar's map with its live targets on it.
  const radarPage = async () => {
    const { page, deviceId } = await windowPage();
    assert.strictEqual(await page.call('ActiveRadarMapCalibration', { deviceID: deviceId, nodeIndex: 0, path: MAP_PATH,
                                                                      activePixelLine: false }), true);
    await page.until(() => page.eventsNamed('MapImportSize')[0], 5000, '"MapImportSize"');
    assert.strictEqual(await page.call('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: true }), true);
    const shown = await h.waitForScreen(port, (s) => {
      const box = mapOnScreen(s, AREA);
      return box !== null && markerAt(s, onScreen(box, STAYING.at));
    }, 10000);
    assert.ok(!shown.error, shown.error + ': the staying target on the map');
    return { page, deviceId, map: mapOnScreen(shown, AREA) };
  };
  const noMarker = async (map, what) => {
    const gone = await h.waitForScreen(port, (s) => !markerAt(s, onScreen(map, STAYING.at)), 5000);
    assert.ok(!gone.error, gone.error + ': ' + what);
  };
  const search = (page, deviceId) => page.call('StartRecordInfoQuerying', { deviceID: deviceId, channel: 0, streamType: 0,
    recordType: 0, startTime: DAY + ' 00:00:00', endTime: DAY + ' 23:59:59', cardInfo: '' });
  const batch = (page, deviceId, spans) => page.call('DownloadMultiRecords', {
    deviceID: deviceId,
    fileInfo: JSON.stringify(spans.map(([from, to], i) => ({ Channel: 0, StartTime: DAY + ' ' + from, EndTime: DAY + ' ' + to,
                                                             UTC: 1797235200 + i, Event: 'Gate', PlateNumber: 'P' + i }))),
    infoEx: JSON.stringify({ Format: 'dav', TimeSpan: 0, SaveDir: folder }),
  });
  let ok = false;
  try {
    ok = await h.runChecks([
      ['radar targets are detached before each road that ends their login, and leave the map', async () => {
        for (const road of roads) {
          const { page, deviceId, map } = await radarPage();
          const mark = logLines().length;
          await road.end(page, deviceId);
          const since = await untilLogout(mark, road.name);
          const detach = since.findIndex((line) => DETACH.test(line));
          const logout = since.findIndex((line) => line.startsWith('WIRELINK_Logout'));
          assert.ok(detach >= 0 && detach < logout, road.name + ': the detach before the logout: ' + JSON.stringify(since));
          assert.ok(!since.slice(logout).some((line) => ATTACH.test(line)), road.name + ': no attach after it');
          if (road.name !== "the page's close") {
            await noMarker(map, road.name + ': the old targets are still drawn');
            await page.call('LogoutDevice', { deviceID: deviceId });
          }
        }
      }],
      ['a drop clears the radar\'s targets and its return on the same login attaches them again', async () => {
        const { page, deviceId, map } = await radarPage();
        const from = page.events.length;
        tellDevice('drop ' + DEVICE.ip);
        await page.until(() => page.events.slice(from).find((e) => e.event === 'DeviceConnectionChanged' && !e.params.connected),
                         5000, 'the loss');
        await noMarker(map, 'the targets of the lost connection are still drawn');
        const mark = logLines().length;
        tellDevice('restore ' + DEVICE.ip);
        await page.until(() => page.events.slice(from).find((e) => e.event === 'DeviceConnectionChanged' && e.params.connected),
                         10000, 'the return');
        await h.pollUntil(() => logLines().slice(mark).some((line) => ATTACH.test(line)), 'the attach at the return');
        const back = await h.waitForScreen(port, (s) => markerAt(s, onScreen(map, STAYING.at)), 10000);
        assert.ok(!back.error, back.error + ': the targets after the return');
        assert.strictEqual(await page.call('ActiveRadarLive', { nodeIndex: 0, deviceID: deviceId, enable: false }), true);
        await page.call('LogoutDevice', { deviceID: deviceId });
        page.socket.terminate();
      }],
      ['a record search ends with its login: no batch and no stop after it reaches the device', async () => {
        for (const road of roads) {
          const { page, deviceId } = await windowPage();
          const handle = await search(page, deviceId);
          assert.ok(handle > 0, 'search ' + handle);
          assert.ok(JSON.parse(await page.call('FindNextRecordInfo', { handle, count: 1 })).infos.length > 0, road.name);
          const mark = logLines().length;
          await road.end(page, deviceId);
          await untilLogout(mark, road.name);
          if (road.name === "the page's close") { continue; }
          const after = logLines().length;
          assert.strictEqual(await page.call('FindNextRecordInfo', { handle, count: 1 }), '', road.name);
          assert.strictEqual(await page.call('StopRecordInfoQuerying', { handle }), false, road.name);
          assert.ok(!logLines().slice(after).some((line) => line.startsWith('WIRELINK_')), road.name + ': a device call after the end');
          await page.call('LogoutDevice', { deviceID: deviceId });
        }
        const { page, deviceId } = await windowPage();
        for (const handle of [-1, 0, 2e9]) {
          assert.strictEqual(await page.call('StopRecordInfoQuerying', { handle }), false, 'handle ' + handle);
        }
        const handle = await search(page, deviceId);
        assert.ok(JSON.parse(await page.call('FindNextRecordInfo', { handle, count: 1 })).infos.length > 0, 'a new login searches');
        assert.strictEqual(await page.call('StopRecordInfoQuerying', { handle }), true);
        assert.strictEqual(await page.call('StopRecordInfoQuerying', { handle }), false, 'stopped already');
        await page.call('LogoutDevice', { deviceID: deviceId });
        page.socket.terminate();
      }],
      ['a logout fails the batch\'s records left at once; a device not logged in gets no batch', async () => {
        const { page, deviceId } = await windowPage();
        const number = await batch(page, deviceId, [['08:00:00', '08:09:00'], ['08:01:00', '08:02:00'], ['08:02:00', '08:03:00']]);
        assert.ok(number > 0, 'batch ' + number);
        await page.until(() => page.eventsNamed('RelateVideoDownProcess').find((p) => p.code === 0 && p.process > 0),
                         15000, 'the first record under way');
        const mark = logLines().length;
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        const outcomes = await page.until(() => {
          const ended = page.eventsNamed('RelateVideoDownProcess').filter((p) => p.code !== 0);
          return ended.length >= 3 ? ended : undefined;
        }, 15000, 'the three outcomes');
        assert.deepStrictEqual(outcomes.map((p) => [p.index, p.code]), [[1, -3], [2, -3], [3, -3]]);
        const since = logLines().slice(mark);
        const logout = since.findIndex((line) => line.startsWith('WIRELINK_Logout'));
        assert.ok(!since.slice(logout + 1).some((line) => /^WIRELINK_(QuickQuery|DownloadByTime|FindFile)/.test(line)),
                  'a record asked the device after the logout: ' + JSON.stringify(since.slice(logout)));
        assert.strictEqual(await batch(page, deviceId, [['08:01:00', '08:02:00']]), -6, 'nobody logged in');
        assert.ok(await loginDevice(page) === deviceId);
        assert.ok(await batch(page, deviceId, [['08:01:00', '08:01:05']]) > 0, 'a new login takes a batch');
        await page.until(() => page.eventsNamed('RelateVideoDownProcess').find((p) => p.index === 1 && p.code === 1),
                         20000, 'the new batch\'s record');
        await page.call('LogoutDevice', { deviceID: deviceId });
        page.socket.terminate();
      }],
      ['a stop the dome missed before its page closed is the first call of the next page\'s login', async () => {
        const page = await newPage();
        await openOneWindow(page, VIDEO);
        const deviceId = await loginDevice(page);
        await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        assert.strictEqual(await page.call('MoveLeft', { levelSpeed: 4, flag: true }), true);
        const from = page.events.length;
        tellDevice('drop ' + DEVICE.ip);
        await page.until(() => page.events.slice(from).find((e) => e.event === 'DeviceConnectionChanged'), 5000, 'the loss');
        const closed = logLines().length;
        page.socket.terminate();
        await untilLogout(closed, "the page's close");
        tellDevice('restore ' + DEVICE.ip);
        await h.pollUntil(() => logLines().some((line) => line.startsWith('control restore')), 'the restore');
        await h.sleep(300);
        const next = await newPage();
        await openOneWindow(next, VIDEO);
        const mark = logLines().length;
        const id = await loginDevice(next);
        const since = logLines().slice(mark).filter((line) => line.startsWith('WIRELINK_'));
        const login = since.findIndex((line) => line.startsWith('WIRELINK_Login'));
        assert.ok(login >= 0, JSON.stringify(since));
        assert.match(since[login + 1] || '', STOP_LEFT, 'the first call after the login: ' + JSON.stringify(since));
        await next.call('LogoutDevice', { deviceID: id });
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
