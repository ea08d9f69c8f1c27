// A slow or silent device HTTP server holds only the call that asked it. The device (logged in at
// 127.0.0.1) has its web interface on this test's own loopback servers:
// - a configuration export from a server that waits before it answers, and a download by link from
//   a TLS server that waits before it answers: each answers its usual result while another page's
//   "GetVersion", sent 100 ms into it, answers at once;
// - "StopDownloadByLink" of a link whose TLS server accepts and never answers returns at once, and
//   another page is not held meanwhile;
// - "ImportConfigFile" over TLS to a port whose handshake trickles a byte every 4 s ends within the
//   handshake's one limit, and another page is not held meanwhile.
// The harness fails the test on a component-thread task past its budget.
'use strict';
const assert = require('assert');
const fs = require('fs');
const http = require('http');
const https = require('https');
const net = require('net');
const path = require('path');
const h = require('./lib/harness');
const { hasOpenssl, makeCertificates } = require('./lib/certificates');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SLOW_MS = 2000;
const HANDSHAKE_LIMIT_MS = 5000;
const BACKUP = Buffer.alloc(3000, 0x42);
const LINK_FILE = Buffer.from('a whole file behind the link\n');
const opened = [];
const sockets = new Set();

function listen(server) {
  server.on('connection', (socket) => { sockets.add(socket); socket.once('close', () => sockets.delete(socket)); });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The device's web interface: the configuration backup, SLOW_MS after the request.
function slowDeviceServer() {
  return listen(http.createServer((request, response) => {
    setTimeout(() => {
      response.writeHead(200, { 'Content-Type': 'application/binarytet-stream', 'Content-Length': BACKUP.length });
      response.end(BACKUP);
    }, SLOW_MS);
  }));
}

// A link's TLS server that answers SLOW_MS after the request.
function slowLinkServer(credentials) {
  return listen(https.createServer(credentials, (request, response) => {
    setTimeout(() => {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': LINK_FILE.length });
      response.end(LINK_FILE);
    }, SLOW_MS);
  }));
}

// Accepts and never says a word: a TLS client waits in its handshake.
function silentServer() {
  return listen(net.createServer(() => {}));
}

// Sends one byte of a TLS record header every 4 s: every read of a handshake gets something.
function tricklingServer() {
  const record = Buffer.from([0x16, 0x03, 0x03, 0x40, 0x00]);
  return listen(net.createServer((socket) => {
    let sent = 0;
    const drip = setInterval(() => { socket.write(record.subarray(sent % record.length, (sent % record.length) + 1)); sent += 1; }, 4000);
    socket.once('close', () => clearInterval(drip));
    socket.on('error', () => {});
  }));
}

async function openPage(port) {
  const page = await h.openPageSession(WebSocket, port, opened, { origin: 'http://192.168.1.50', callMs: 60000 });
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  return page;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  if (!hasOpenssl()) { h.skip('openssl is not installed'); }
  const device = h.deviceControl('slow-device-http-e2e-');
  const certificates = makeCertificates(device.folder);
  const web = await slowDeviceServer();
  const link = await slowLinkServer(certificates.trusted);
  const silent = await silentServer();
  const trickling = await tricklingServer();
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  // The device at 127.0.0.1, its port the web interface's, so that its HTTP goes to the test's server.
  const camera = Object.assign({}, shipped.devices[0], { address: '127.0.0.1', port: web.address().port });
  const devicesFile = path.join(device.folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [camera] }));
  const service = await h.startPushport(out, {
    settings: { pageFileFolders: [device.folder] },
    env: { WIRELINK_DEVICES: devicesFile, SSL_CERT_FILE: certificates.authority, ...device.env },
  });
  const login = { ip: '127.0.0.1', svrPort: camera.port, userName: 'admin', password: 'admin123', rtspPort: 554, protocol: 'TCP' };
  let ok = false;
  try {
    const page = await openPage(service.port);
    const other = await openPage(service.port);
    const deviceId = await page.call('LoginDevice', login);
    assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);

    // The call, and the other page's "GetVersion" 100 ms into it.
    const whileTheOtherAsks = async (call) => {
      const started = Date.now();
      const answer = call();
      await h.sleep(100);
      const asked = Date.now();
      const version = await other.call('GetVersion', {});
      const otherMs = Date.now() - asked;
      const result = await answer;
      return { result, version, otherMs, callMs: Date.now() - started };
    };
    const otherNotHeld = (timed, what) => {
      assert.ok(timed.version, 'GetVersion answered ' + JSON.stringify(timed.version));
      assert.ok(timed.otherMs < 100 * h.SLOWDOWN, 'the other page waited ' + timed.otherMs + ' ms during ' + what);
    };

    ok = await h.runChecks([
      ['a configuration export from a slow device answers true, then its file; another page is not held', async () => {
        const target = path.join(device.folder, 'backup.bin');
        const timed = await whileTheOtherAsks(() => page.call('ExportConfigFile', { sessionID: 'abc123', fileName: target }));
        assert.strictEqual(timed.result, true);
        otherNotHeld(timed, 'ExportConfigFile');
        const exported = await page.event('ConfigFileExported', () => true, 10000 * h.SLOWDOWN);
        assert.strictEqual(exported.params.success, true, JSON.stringify(exported.params));
        assert.deepStrictEqual(fs.readFileSync(target), BACKUP);
      }],
      ['a download by link from a slow server answers its ID, then its file; another page is not held', async () => {
        const target = path.join(device.folder, 'link.bin');
        const url = 'https://127.0.0.1:' + link.address().port + '/file';
        const timed = await whileTheOtherAsks(() => page.call('DownloadByLink', { link: url, fileName: target }));
        assert.ok(timed.result > 0, 'DownloadByLink answered ' + timed.result);
        otherNotHeld(timed, 'DownloadByLink');
        const ended = await page.event('downloadLink', () => true, 10000 * h.SLOWDOWN);
        assert.strictEqual(ended.params.success, true);
        assert.deepStrictEqual(fs.readFileSync(target), LINK_FILE);
      }],
      ['"StopDownloadByLink" of a link whose server never answers returns at once and holds no other page', async () => {
        const target = path.join(device.folder, 'silent.bin');
        const url = 'https://127.0.0.1:' + silent.address().port + '/file';
        const id = await page.call('DownloadByLink', { link: url, fileName: target });
        assert.ok(id > 0, 'DownloadByLink answered ' + id);
        await h.sleep(300);
        const timed = await whileTheOtherAsks(async () => {
          const asked = Date.now();
          const stopped = await page.call('StopDownloadByLink', { requestID: id });
          return { stopped, stopMs: Date.now() - asked };
        });
        assert.strictEqual(timed.result.stopped, true);
        assert.ok(timed.result.stopMs < 200 * h.SLOWDOWN, 'the stop took ' + timed.result.stopMs + ' ms');
        otherNotHeld(timed, 'StopDownloadByLink');
        assert.ok(!fs.existsSync(target) && !fs.existsSync(target + '.part'), 'no file stays');
      }],
      ['"ImportConfigFile" to a trickling handshake ends within the handshake limit and holds no other page', async () => {
        const source = path.join(device.folder, 'import.bin');
        fs.writeFileSync(source, BACKUP);
        const customer = { info: { httpsEnable: true, httpsPort: trickling.address().port } };
        assert.strictEqual(await page.call('SetCustomerInfo', { info: JSON.stringify(customer) }), true);
        const timed = await whileTheOtherAsks(() => page.call('ImportConfigFile', { sessionID: 'abc123', fileName: source }));
        assert.strictEqual(timed.result, false, 'the import could not connect');
        otherNotHeld(timed, 'ImportConfigFile');
        assert.ok(timed.callMs < (HANDSHAKE_LIMIT_MS + 1000) * h.SLOWDOWN, 'the import ended after ' + timed.callMs + ' ms');
        assert.ok(timed.callMs >= HANDSHAKE_LIMIT_MS * 0.9, 'the import ended after ' + timed.callMs + ' ms, before the limit');
        assert.strictEqual(await page.call('SetCustomerInfo', { info: '' }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    for (const socket of sockets) { socket.destroy(); }
    for (const server of [web, link, silent, trickling]) { server.close(); }
    fs.rmSync(device.folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
