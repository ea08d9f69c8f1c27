// Device login of the media component seen from the page: a Node.js `ws` client speaks to the
// launcher as a page does and logs in a simulated device.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');
const h = require('../../../../tests/e2e/lib/harness');

const DEVICES = {
  devices: [{
    address: '10.20.0.5', port: 37777, channels: 2,
    users: [
      { name: 'admin', password: 'e2e-secret', rights: ['Monitor_01'] },
      { name: 'locked', password: 'locked-secret', locked: true },
    ],
  }],
};

// A connected page: every text is decoded; replies are matched by id, events kept by name.
async function openPage(port) {
  const socket = new WebSocket('ws://127.0.0.1:' + port + '/');
  const replies = new Map();
  const events = [];
  const waiters = [];
  socket.on('message', (data) => {
    const text = h.decode(Buffer.from(data));
    let message = null;
    try { message = JSON.parse(text); } catch (e) { message = null; }
    if (message && message.id !== undefined) { replies.set(message.id, { message, text }); }
    if (message && message.event !== undefined) { events.push(message); }
    waiters.splice(0).forEach((w) => w());
  });
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  let id = 0;
  const waitFor = (test, timeoutMs) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('timed out')), timeoutMs);
    const check = () => { const found = test(); if (found) { clearTimeout(timer); resolve(found); } else { waiters.push(check); } };
    check();
  });
  const call = async (method, params, timeoutMs = 15000) => {
    const mine = ++id;
    socket.send(h.encode(JSON.stringify({ method, params, id: mine })), { binary: false });
    return waitFor(() => replies.get(mine), timeoutMs);
  };
  const event = (name, timeoutMs = 5000) => waitFor(() => events.find((e) => e.event === name), timeoutMs);
  return { socket, call, event, events };
}

// One login as the page makes it, with the "error" of the component's GetLastError record.
async function login(page, params) {
  const reply = await page.call('LoginDevice', {
    ip: '10.20.0.5', svrPort: 37777, rtspPort: 554, protocol: 'TCP', ...params,
  });
  const error = await page.call('GetLastError', { svrName: 'LoginDevice' });
  return { result: reply.message.result, error: JSON.parse(error.message.result).error };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Partsdeck.so', 'Tilebridge.so', 'Sdkshelf/Wirelink.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'avcore-e2e-'));
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(DEVICES));
  process.env.WIRELINK_DEVICES = devicesFile;
  const service = await h.startPushport(out);
  let ok = false;
  try {
    const page = await openPage(service.port);
    ok = await h.runChecks([
      ['the page sets up the component as a page does', async () => {
        const capability = await page.call('ConfirmSupportCapability', { capability: 'MethodCallExceptionCode' });
        assert.strictEqual(capability.message.result, true);
        // Before the window no component is loaded: the error reply.
        const early = await page.call('SetNetProtocolType', { protocol: 'Protocol2' });
        assert.strictEqual(early.message.ExceptionCode, 1, early.text);
        await page.call('SetTabName', { tabName: 'Avcore e2e' });
        const created = await page.call('CreatePluginWindow', { browser: 'chrome' });
        assert.strictEqual(created.message.result, true);
        // The customer facts exist only from the window on: choose the protocol again.
        const protocol = await page.call('SetNetProtocolType', { protocol: 'Protocol2' });
        assert.strictEqual(protocol.message.result, true);
      }],
      ['the window\'s creation already readies the device client for every page: the right password logs in', async () => {
        // The adaptor chooses "Protocol2" and calls "NoticeInitializedSignal" when the view is created.
        const early = await login(page, { userName: 'admin', password: 'e2e-secret' });
        assert.strictEqual(early.error, 'login successd', JSON.stringify(early));
        assert.ok(early.result > 0, JSON.stringify(early));
        const initialized = await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(initialized.message.result, true);
      }],
      ['the login table: each login gives its result and its GetLastError text', async () => {
        const table = [
          ['admin', { userName: 'admin', password: 'e2e-secret' }, 'ok', 'login successd'],
          ['wrong password', { userName: 'admin', password: 'nope' }, -1, 'account or password error'],
          ['unknown user', { userName: 'nobody', password: 'e2e-secret' }, -2, 'no user name'],
          ['locked user', { userName: 'locked', password: 'locked-secret' }, -5, 'account lockout'],
          ['unknown address', { ip: '10.20.0.99', userName: 'admin', password: 'e2e-secret' }, -3, 'login timeout'],
        ];
        for (const [name, params, expected, text] of table) {
          const outcome = await login(page, params);
          if (expected === 'ok') {
            assert.ok(Number.isInteger(outcome.result) && outcome.result > 0, name + ': ' + JSON.stringify(outcome));
          } else {
            assert.strictEqual(outcome.result, expected, name + ': ' + JSON.stringify(outcome));
          }
          assert.strictEqual(outcome.error, text, name);
        }
        // The text is the component's styled JSON record.
        await login(page, { userName: 'admin', password: 'e2e-secret' });
        const error = await page.call('GetLastError', { svrName: 'LoginDevice' });
        assert.strictEqual(error.message.result,
          '{\n   "error" : "login successd",\n   "method" : "LoginDevice"\n}\n');
      }],
      ['a wrong password and an over-long user name give their codes and texts', async () => {
        const wrong = await page.call('LoginDevice', {
          ip: '10.20.0.5', svrPort: 37777, userName: 'admin', password: 'nope', rtspPort: 554, protocol: 'TCP',
        });
        assert.strictEqual(wrong.message.result, -1);
        let error = await page.call('GetLastError', { svrName: 'LoginDevice' });
        assert.deepStrictEqual(JSON.parse(error.message.result), { error: 'account or password error', method: 'LoginDevice' });
        const long = await page.call('LoginDevice', {
          ip: '10.20.0.5', svrPort: 37777, userName: 'u'.repeat(129), password: 'x', rtspPort: 554, protocol: 'TCP',
        });
        assert.strictEqual(long.message.result, -14);
        error = await page.call('GetLastError', { svrName: 'LoginDevice' });
        assert.deepStrictEqual(JSON.parse(error.message.result), { error: 'parameter error', method: 'LoginDevice' });
      }],
      ['StartHttpServer twice gives one port', async () => {
        const first = await page.call('StartHttpServer', {});
        const second = await page.call('StartHttpServer', {});
        assert.ok(first.message.result > 0, first.text);
        assert.strictEqual(second.message.result, first.message.result);
        const stopped = await page.call('StopHttpServer', {});
        assert.strictEqual(stopped.message.result, true);
      }],
    ]);
    page.socket.close();
  } finally {
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
