// Logins and logouts of a slow device hold only the page that asked: with the device stand-in's
// `slow` line every network call of 192.168.1.109 waits 2 s. A login (its login call and its rights
// query) answers the device ID an unslowed login gives after about 4 s, while another page's
// "GetVersion" sent 100 ms into it answers at once; one page's calls to the device answer in the
// order sent, each with its own result; "LogoutDevice", the device's drop and the page's close while
// a login waits make it answer -15 (or a failure, or nobody) and leave no session on the device;
// SIGTERM 300 ms into a 20 s login ends the launcher with 0 within 1 s while another page records,
// and the recording is finalised as a stop finalises it.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openWindows } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SLOW = { ip: '192.168.1.109', svrPort: 37777, userName: 'admin', password: 'admin123', rtspPort: 554, protocol: 'TCP' };
const SLOW_MS = 2000;
// A login makes two calls the device holds: the login and the user-rights query.
const LOGIN_CALLS = 2;
const AT_ONCE_MS = 100 * h.SLOWDOWN;
const LATE_MS = 1500 * h.SLOWDOWN;  // scheduling room past the device's own time
const opened = [];

async function openPage(port) {
  const page = await h.openPageSession(WebSocket, port, opened, { callMs: 60000 });
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  return page;
}

// Sends a call without waiting; a promise of { result, ms } once its reply came.
function send(page, method, params) {
  const id = page.nextId++;
  const start = Date.now();
  page.socket.send(h.encode(JSON.stringify({ method, params, id })), { binary: false });
  return page.until(() => page.replies.get(id), page.callMs, 'the reply to ' + method)
    .then((reply) => ({ result: reply.result, ms: Date.now() - start, at: Date.now() }));
}

async function timed(page, method, params) {
  const start = Date.now();
  const result = await page.call(method, params);
  return { result, ms: Date.now() - start };
}

// The slow device's open sessions by the call log: logins made (each succeeds but for those a drop
// let go, counted in `refused`) minus logouts of given handles.
let refused = 0;
function openSessions(device) {
  const lines = device.logged().split('\n');
  const logins = lines.filter((line) => /^WIRELINK_Login(Ex|Ex2|WithHighLevelSecurity) ip=192\.168\.1\.109 /.test(line)).length;
  const logouts = lines.filter((line) => /^WIRELINK_Logout login=[1-9][0-9]*$/.test(line)).length;
  return logins - refused - logouts;
}
const lineCount = (device) => device.logged().split('\n').length - 1;

// Tells the device stand-in a control line and waits until it acted on it.
async function control(device, line) {
  const mark = lineCount(device);
  device.tell(line);
  const word = line.split(' ')[0];
  await h.pollUntil(() => device.logged().split('\n').slice(mark).some((logged) => logged.startsWith('control ' + word + ' ip=' + SLOW.ip)) || undefined,
                    'the control line "' + line + '" taken');
}
const slowDevice = (device, ms) => control(device, 'slow ' + SLOW.ip + ' ' + SLOW.svrPort + ' ' + ms);

async function sessionsBecome(device, count, what) {
  await h.pollUntil(() => (openSessions(device) === count ? true : undefined), what + ': ' + count + ' session(s) left', 20000)
    .catch((error) => {
      const lines = device.logged().split('\n').filter((line) => /^WIRELINK_Log|^control/.test(line));
      throw new Error(error.message + ' (' + openSessions(device) + ' open; the logins and logouts: ' + lines.slice(-12).join(' | ') + ')');
    });
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const device = h.deviceControl('slow-device-login-e2e-');
  const service = await h.startPushport(out, { settings: { pageFileFolders: [device.folder] }, env: device.env });
  let ok = false;
  try {
    const page = await openPage(service.port);
    const other = await openPage(service.port);
    let usual = 0;
    ok = await h.runChecks([
      ['a slowed login answers its usual result after its device calls; another page is not held', async () => {
        usual = await page.call('LoginDevice', SLOW);
        assert.ok(usual > 0, 'the unslowed login answered ' + usual);
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: usual }), true);
        await slowDevice(device, SLOW_MS);
        const login = send(page, 'LoginDevice', SLOW);
        await h.sleep(100);
        const version = await timed(other, 'GetVersion', {});
        assert.ok(version.ms <= AT_ONCE_MS, 'another page\'s GetVersion took ' + version.ms + ' ms');
        const answered = await login;
        assert.strictEqual(answered.result, usual);
        assert.ok(answered.ms >= LOGIN_CALLS * SLOW_MS - 100 && answered.ms <= LOGIN_CALLS * SLOW_MS + LATE_MS,
                  'the login took ' + answered.ms + ' ms');
        assert.strictEqual(openSessions(device), 1);
      }],
      ['one page\'s two logins of the slowed device answer in the order sent, each its own', async () => {
        const [first, second] = await Promise.all([send(page, 'LoginDevice', SLOW), send(page, 'LoginDevice', SLOW)]);
        assert.ok(first.at <= second.at, 'answered out of order: ' + JSON.stringify([first, second]));
        assert.deepStrictEqual([first.result, second.result], [usual, usual]);
        // The second ended the first, as a repeated login does.
        await sessionsBecome(device, 1, 'two logins');
      }],
      ['"LogoutDevice" while a slowed login waits: -15, then true, and no session left', async () => {
        const login = send(page, 'LoginDevice', SLOW);
        await h.sleep(300);
        const logout = await send(page, 'LogoutDevice', { deviceID: usual });
        const answered = await login;
        assert.strictEqual(answered.result, -15);
        assert.strictEqual(logout.result, true);
        assert.ok(answered.at <= logout.at, 'the login answers before the logout sent after it');
        await sessionsBecome(device, 0, 'LogoutDevice');
      }],
      ['the device\'s drop while a slowed login waits: the login fails and no session is left', async () => {
        const login = send(page, 'LoginDevice', SLOW);
        await h.sleep(300);
        device.tell('drop ' + SLOW.ip + ' ' + SLOW.svrPort);
        const answered = await login;
        assert.ok(answered.result < 0, 'the login answered ' + answered.result);
        assert.ok(answered.ms < LOGIN_CALLS * SLOW_MS, 'the drop let the login go: ' + answered.ms + ' ms');
        refused += 1;
        await control(device, 'restore ' + SLOW.ip + ' ' + SLOW.svrPort);
        await sessionsBecome(device, 0, 'the drop');
      }],
      ['the page\'s close while a slowed login waits: nobody is held, no session is left', async () => {
        const closing = await openPage(service.port);
        send(closing, 'LoginDevice', SLOW).catch(() => {});
        await h.sleep(300);
        closing.socket.terminate();
        await h.sleep(100);
        const version = await timed(other, 'GetVersion', {});
        assert.ok(version.ms <= AT_ONCE_MS, 'GetVersion during the close took ' + version.ms + ' ms');
        await sessionsBecome(device, 0, 'the close');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    opened.length = 0;
    await service.stop();
  }
  ok = (await stopDuringALogin(out)) && ok;
  fs.rmSync(device.folder, { recursive: true, force: true });
  process.exit(ok ? 0 : 1);
}

// SIGTERM 300 ms into a login that the device holds 20 s: the launcher ends with 0 within 1 s while
// another page records a device that answers, and that recording is finalised.
async function stopDuringALogin(out) {
  const device = h.deviceControl('slow-device-stop-e2e-');
  const records = path.join(device.folder, 'records');
  const service = await h.startPushport(out, { settings: { pageFileFolders: [device.folder] }, env: device.env });
  return h.runChecks([
    ['SIGTERM 300 ms into a 20 s login ends the launcher with 0 within 1 s; a recording is finalised', async () => {
      const recorder = await h.openPageSession(WebSocket, service.port, opened, { callMs: 30000 });
      await openWindows(recorder, { left: 0, top: 0, width: 640, height: 480 }, 4);
      assert.strictEqual(await recorder.call('SetStoragePath', { pathKey: 'LiveRecord', path: records }), true);
      const deviceId = await recorder.call('LoginDevice', DEVICE);
      assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
      assert.ok(await recorder.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 0, viewIndex: 0, channel: 0, stream: 1, protocol: 0 }) > 0);
      await recorder.event('RealTimeVideoStateChanged', (p) => p.state === 1, 10000);
      assert.strictEqual(await recorder.call('ControlRecordingVideo', { format: 0, enable: true }), true);
      await h.pollUntil(() => (fs.existsSync(records) && fs.readdirSync(records).length > 0) || undefined, 'the recording\'s file');
      const page = await openPage(service.port);
      await slowDevice(device, 20000);
      send(page, 'LoginDevice', SLOW).catch(() => {});
      await h.sleep(300);
      const start = Date.now();
      const ended = await service.stop('SIGTERM');
      const ms = Date.now() - start;
      assert.deepStrictEqual(ended, { code: 0, signal: null });
      assert.ok(ms <= 1000 * h.SLOWDOWN, 'the stop took ' + ms + ' ms');
      const names = fs.readdirSync(records);
      assert.strictEqual(names.length, 1, 'files: ' + names);
      assert.match(names[0], /\.dav$/, 'the recording has its name, no ".part"');
    }],
  ]).finally(async () => {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(device.folder, { recursive: true, force: true });
  });
}

main().catch((error) => { console.log('FAIL ' + (error && error.stack ? error.stack : error)); process.exit(1); });
