// What a page starts on a device ends with the page, the login or the device, as the device library's
// call log shows it: a dome's move is stopped before every road that ends its login, and a stop the
// device missed while away is the first call of its next login; a logout closes the playback and fails
// the download; the serial channel opens again after a logout or a drop and belongs to its page;
// each download answers its own progress; a page closed mid-download leaves only "<name>.part".
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');
const { findRecords } = require('./lib/records');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const DAY = '2026-12-14';
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const STOP_LEFT = /^WIRELINK_QVPTZControlEx .*channel=0 command=2 .*stop=1$/;
const SERIAL = { comType: 1, baudrate: 9600, databits: 8, stopbits: 1, parity: 0 };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'login-lifetime-e2e-'));
  const control = path.join(folder, 'control.txt');
  const callLog = path.join(folder, 'calls.log');
  fs.writeFileSync(control, '');
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_CONTROL: control, WIRELINK_CALL_LOG: callLog } });
  const opened = [];
  const tellDevice = (line) => fs.appendFileSync(control, line + '\n');
  const logLines = () => (fs.existsSync(callLog) ? fs.readFileSync(callLog, 'utf8').split('\n').filter(Boolean) : []);
  const newPage = async () => h.openPageSession(WebSocket, service.port, opened, { callMs: 30000 });
  // A page whose window 0 shows the device's channel 0 live; its page and the device ID.
  const livePage = async () => {
    const page = await newPage();
    await openOneWindow(page, VIDEO);
    const deviceId = await loginDevice(page);
    await connectLive(page, deviceId);
    await page.until(firstPictureShown(page.events), 10000, 'the first picture');
    return { page, deviceId };
  };
  const recordPage = async () => {
    const page = await newPage();
    await openOneWindow(page, VIDEO);
    const deviceId = await loginDevice(page);
    const [record] = await findRecords(page, deviceId, DAY + ' 07:00:00', DAY + ' 08:30:00');
    assert.deepStrictEqual([record.StartTime, record.EndTime], [DAY + ' 08:00:00', DAY + ' 08:10:00']);
    return { page, deviceId, record };
  };
  const progressOf = (page, id) => page.call('GetDownoadProgress', { requestID: id });
  const echoOf = (page, text, from) => page.until(
    () => page.events.slice(from).find((e) => e.event === 'TransComDataInfo' && e.params.data === text), 5000, 'the echo of ' + text);
  let ok = false;
  try {
    ok = await h.runChecks([
      ['a turning dome is stopped before each road that ends its login', async () => {
        const roads = [
          { name: 'LogoutDevice', end: (page, id) => page.call('LogoutDevice', { deviceID: id }) },
          { name: "the page's close", end: (page) => { page.socket.terminate(); } },
          { name: 'a repeated LoginDevice', end: (page) => page.call('LoginDevice', DEVICE) },
        ];
        for (const road of roads) {
          const { page, deviceId } = await livePage();
          assert.strictEqual(await page.call('MoveLeft', { levelSpeed: 4, flag: true }), true, road.name);
          const mark = logLines().length;
          await road.end(page, deviceId);
          const since = await h.pollUntil(() => {
            const lines = logLines().slice(mark);
            return lines.some((line) => line.startsWith('WIRELINK_Logout')) ? lines : undefined;
          }, 'the logout of ' + road.name);
          const stop = since.findIndex((line) => STOP_LEFT.test(line));
          const logout = since.findIndex((line) => line.startsWith('WIRELINK_Logout'));
          assert.ok(stop >= 0 && stop < logout, road.name + ': the stop before the logout: ' + JSON.stringify(since));
          if (road.name !== "the page's close") { await page.call('LogoutDevice', { deviceID: deviceId }); }
        }
      }],
      ['a stop the device missed before a logout is the first call of its next login', async () => {
        const { page, deviceId } = await livePage();
        assert.strictEqual(await page.call('MoveLeft', { levelSpeed: 4, flag: true }), true);
        const dropAt = page.events.length;
        tellDevice('drop ' + DEVICE.ip);
        await page.until(() => page.events.slice(dropAt).find((e) => e.event === 'DeviceConnectionChanged'), 5000, 'the loss');
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        tellDevice('restore ' + DEVICE.ip);
        await h.pollUntil(() => logLines().some((line) => line.startsWith('control restore')), 'the restore');
        await h.sleep(300);
        const mark = logLines().length;
        assert.ok(await page.call('LoginDevice', DEVICE) > 0);
        const since = logLines().slice(mark).filter((line) => line.startsWith('WIRELINK_'));
        const login = since.findIndex((line) => line.startsWith('WIRELINK_Login'));
        assert.ok(login >= 0, JSON.stringify(since));
        assert.match(since[login + 1] || '', STOP_LEFT, 'the first call after the login: ' + JSON.stringify(since));
        await page.call('LogoutDevice', { deviceID: deviceId });
      }],
      ['a logout ends the playback and fails the download, leaving no file', async () => {
        const { page, deviceId, record } = await recordPage();
        assert.ok(await page.call('PlaybackRemoteRecord', { fileInfo: record, locateTime: record.StartTime }) > 0);
        await h.pollUntil(async () => (await page.call('GetPlayTime', {})).startsWith(DAY), 'the play time');
        const id = await page.call('DownloadByFile', { fileInfo: record, path: folder, savedName: 'cut', format: 'dav' });
        assert.ok(id > 0, 'request id ' + id);
        await h.pollUntil(async () => (await progressOf(page, id)) > 0, 'the download under way');
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        const error = await page.event('DownLoadError', (p) => p.id === id);
        assert.strictEqual(error.params.type, -3);
        assert.strictEqual(await progressOf(page, id), -1);
        assert.ok(!fs.existsSync(path.join(folder, 'cut.dav')) && !fs.existsSync(path.join(folder, 'cut.dav.part')), 'no file left');
        assert.strictEqual(await page.call('GetPlayTime', {}), '', 'the playback is closed');
        for (const method of ['PausePlayBack', 'FastPlayBack', 'ResumePlayBack']) {
          assert.strictEqual(await page.call(method, {}), false, method + ' after the logout');
        }
      }],
      ['the serial channel opens again after a logout and a drop, and answers only its page', async () => {
        const { page: a, deviceId } = await livePage();
        const first = await a.call('CreateTransComChannel', SERIAL);
        assert.ok(first > 0, 'channel ' + first);
        assert.strictEqual(await a.call('LogoutDevice', { deviceID: deviceId }), true);
        assert.ok(await a.call('LoginDevice', DEVICE) > 0);
        const second = await a.call('CreateTransComChannel', SERIAL);
        assert.ok(second > 0 && second !== first, 'a new channel after the login: ' + first + ', ' + second);
        let from = a.events.length;
        assert.strictEqual(await a.call('SendTransComData', { Trans232Handle: second, pBuf: 'relogin', nLen: 7 }), true);
        await echoOf(a, 'relogin', from);

        const dropAt = a.events.length;
        tellDevice('drop ' + DEVICE.ip);
        await a.until(() => a.events.slice(dropAt).find((e) => e.event === 'DeviceConnectionChanged' && !e.params.connected), 5000, 'the loss');
        tellDevice('restore ' + DEVICE.ip);
        await a.until(() => a.events.slice(dropAt).find((e) => e.event === 'DeviceConnectionChanged' && e.params.connected), 5000, 'the return');
        const third = await a.call('CreateTransComChannel', SERIAL);
        assert.ok(third > 0 && third !== second, 'a new channel after the return: ' + second + ', ' + third);
        from = a.events.length;
        assert.strictEqual(await a.call('SendTransComData', { Trans232Handle: third, pBuf: 'back', nLen: 4 }), true);
        await echoOf(a, 'back', from);

        const b = await newPage();
        await openOneWindow(b, VIDEO);
        await loginDevice(b);
        assert.strictEqual(await b.call('SendTransComData', { Trans232Handle: third, pBuf: 'theirs', nLen: 6 }), false);
        assert.strictEqual(await b.call('DestroyTransComChannel', { Trans232Handle: third }), false);
        from = a.events.length;
        assert.strictEqual(await a.call('SendTransComData', { Trans232Handle: third, pBuf: 'still', nLen: 5 }), true);
        await echoOf(a, 'still', from);
        assert.strictEqual(await a.call('DestroyTransComChannel', { Trans232Handle: third }), true);
      }],
      ['a baud rate above the signed maximum reaches the device as 2147483647', async () => {
        const page = await newPage();
        await openOneWindow(page, VIDEO);
        await loginDevice(page);
        const mark = logLines().length;
        assert.ok(await page.call('CreateTransComChannel', Object.assign({}, SERIAL, { baudrate: 3000000000 })) > 0);
        const create = logLines().slice(mark).find((line) => line.startsWith('WIRELINK_CreateTransComChannel'));
        assert.match(create || '', / baud=2147483647 /, 'the device got ' + create);
      }],
      ['two downloads, one stopped: each request ID answers its own progress', async () => {
        const { page, record } = await recordPage();
        const stopped = await page.call('DownloadByFile', { fileInfo: record, path: folder, savedName: 'one', format: 'dav' });
        const whole = await page.call('DownloadByTime', { fileInfo: '[{"Channel": 0}]', path: folder, savedName: 'two',
                                                          startTime: DAY + ' 08:00:01', endTime: DAY + ' 08:00:03', format: 'dav' });
        assert.ok(stopped > 0 && whole > stopped, 'request ids ' + stopped + ', ' + whole);
        await h.pollUntil(async () => (await progressOf(page, stopped)) > 0, 'the first download under way');
        assert.strictEqual(await page.call('StopDownload', { requestID: stopped }), true);
        const seen = [];
        await h.pollUntil(async () => {
          seen.push(await progressOf(page, whole));
          assert.strictEqual(await progressOf(page, stopped), -1, 'the stopped one');
          return seen[seen.length - 1] === 1000 || seen[seen.length - 1] === -1;
        }, 'the second download to end');
        assert.deepStrictEqual([...seen].sort((x, y) => x - y), seen, 'climbs: ' + JSON.stringify(seen));
        assert.strictEqual(seen[seen.length - 1], 1000);
        assert.strictEqual(await progressOf(page, whole), 1000, 'asked again');
        assert.ok(fs.existsSync(path.join(folder, 'two.dav')) && !fs.existsSync(path.join(folder, 'two.dav.part')));
        assert.ok(fs.existsSync(path.join(folder, 'one.dav.part')) && !fs.existsSync(path.join(folder, 'one.dav')));
      }],
      ['a page closed in the middle of a download leaves only "<name>.part"', async () => {
        const { page, record } = await recordPage();
        const id = await page.call('DownloadByFile', { fileInfo: record, path: folder, savedName: 'closed', format: 'dav' });
        assert.ok(id > 0);
        await h.pollUntil(async () => (await progressOf(page, id)) > 0, 'the download under way');
        const mark = logLines().length;
        page.socket.terminate();
        await h.pollUntil(() => logLines().slice(mark).some((line) => line.startsWith('WIRELINK_Logout')), 'the close');
        await h.sleep(500);
        const names = fs.readdirSync(folder).filter((name) => name.startsWith('closed'));
        assert.deepStrictEqual(names, ['closed.dav.part']);
        assert.ok(fs.statSync(path.join(folder, 'closed.dav.part')).size > 0, 'what came is kept');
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
