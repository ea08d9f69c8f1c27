// Device HTTP replies are read as HTTP is. A loopback TLS server of the test's own answers a download
// by link with hostile replies (two lengths, a decoy name, chunked, gzip not asked for, a junk status
// line, 404 and 500 with a body and keep-alive): each ends with "downloadLink" {"success": false}
// within its bound, and no file under the final name nor its ".part"; the same body with correct
// names in any case downloads whole. A configuration export from the device's loopback web server
// is cut by "LogoutDevice": the page hears "ConfigFileExported" false, and no file stays.
'use strict';
const assert = require('assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const tls = require('tls');
const h = require('./lib/harness');
const { hasOpenssl, makeCertificates } = require('./lib/certificates');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const BODY = 'a whole file behind the link\n';
const opened = [];
const sockets = new Set();

const REPLIES = {
  'two-lengths': 'HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 10\r\nContent-Length: ' + BODY.length + '\r\n\r\n' + BODY,
  'decoy': 'HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nX-Content-Length-Orig: 3\r\n\r\n' + BODY,
  'chunked': 'HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n',
  'gzip': 'HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Encoding: gzip\r\nContent-Length: ' + BODY.length + '\r\n\r\n' + BODY,
  'junk-status': 'JUNK 200 JUNK\r\nContent-Type: application/octet-stream\r\nContent-Length: ' + BODY.length + '\r\n\r\n' + BODY,
  '404': 'HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: keep-alive\r\n\r\nnot found',
  '500': 'HTTP/1.1 500 Oops\r\nContent-Length: 4\r\nConnection: keep-alive\r\n\r\noops',
  'lower-case': 'HTTP/1.1 200 OK\r\ncontent-type: application/octet-stream\r\ncontent-length: ' + BODY.length + '\r\n\r\n' + BODY,
  'upper-case': 'HTTP/1.1 200 OK\r\nCONTENT-TYPE: application/octet-stream\r\nCONTENT-LENGTH: ' + BODY.length + '\r\n\r\n' + BODY,
};

// Answers "/<name>" with REPLIES[name] and keeps the connection open; `heads` holds when each head went.
function hostileServer(credentials) {
  const heads = {};
  const server = tls.createServer(credentials, (socket) => {
    sockets.add(socket);
    socket.once('close', () => sockets.delete(socket));
    socket.on('error', () => {});
    let request = '';
    socket.on('data', (chunk) => {
      request += chunk.toString('latin1');
      if (!request.includes('\r\n\r\n')) { return; }
      const name = (/^GET \/([^ ]*) /.exec(request) || [])[1];
      heads[name] = Date.now();
      socket.write(REPLIES[name] || REPLIES['404']);
    });
  });
  server.heads = heads;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The device's web interface: a backup of 30,000 bytes, 1,000 every 100 ms.
function slowBackupServer() {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'application/binarytet-stream', 'Content-Length': 30000 });
    const drip = setInterval(() => response.write(Buffer.alloc(1000, 0x42)), 100);
    response.once('close', () => clearInterval(drip));
  });
  server.on('connection', (socket) => { sockets.add(socket); socket.once('close', () => sockets.delete(socket)); });
  server.requests = 0;
  server.on('request', () => { server.requests += 1; });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function openPage(port) {
  const page = await h.openPageSession(WebSocket, port, opened, { origin: 'http://192.168.1.50', callMs: 30000 });
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  return page;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  if (!hasOpenssl()) { h.skip('openssl is not installed'); }
  const device = h.deviceControl('device-http-replies-e2e-');
  const certificates = makeCertificates(device.folder);
  const links = await hostileServer(certificates.trusted);
  const web = await slowBackupServer();
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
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
    const fetchLink = async (name) => {
      const target = path.join(device.folder, name + '.bin');
      const heard = page.eventsNamed('downloadLink').length;
      const id = await page.call('DownloadByLink', { link: 'https://127.0.0.1:' + links.address().port + '/' + name, fileName: target });
      assert.ok(id > 0, 'DownloadByLink answered ' + id);
      await h.pollUntil(() => page.eventsNamed('downloadLink').length > heard || undefined, 'downloadLink of ' + name,
                        10000 * h.SLOWDOWN);
      const ended = { params: page.eventsNamed('downloadLink')[heard] };
      return { target, ended, afterHeadMs: Date.now() - links.heads[name] };
    };
    ok = await h.runChecks([
      ['hostile link replies end with their failure, at once, and leave no file', async () => {
        for (const name of ['two-lengths', 'decoy', 'chunked', 'gzip', 'junk-status', '404', '500']) {
          const { target, ended, afterHeadMs } = await fetchLink(name);
          assert.strictEqual(ended.params.success, false, name);
          assert.ok(afterHeadMs < 100 * h.SLOWDOWN, name + ': the failure came ' + afterHeadMs + ' ms after the head');
          assert.ok(!fs.existsSync(target) && !fs.existsSync(target + '.part'), name + ': no file stays');
        }
      }],
      ['the same body with correct names in any case downloads whole', async () => {
        for (const name of ['lower-case', 'upper-case']) {
          const { target, ended } = await fetchLink(name);
          assert.strictEqual(ended.params.success, true, name);
          assert.strictEqual(fs.readFileSync(target, 'utf8'), BODY, name);
        }
      }],
      ['"LogoutDevice" cuts a configuration export: its failure is heard, no file stays, nothing more is asked', async () => {
        const deviceId = await page.call('LoginDevice', login);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        const target = path.join(device.folder, 'backup.bin');
        assert.strictEqual(await page.call('ExportConfigFile', { sessionID: 'abc123', fileName: target }), true);
        await h.sleep(500);
        const asked = web.requests;
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        const exported = await page.event('ConfigFileExported', () => true, 5000 * h.SLOWDOWN);
        assert.strictEqual(exported.params.success, false);
        await h.sleep(500);
        assert.ok(!fs.existsSync(target) && !fs.existsSync(target + '.part'), 'no file stays');
        assert.strictEqual(web.requests, asked, 'nothing more was asked of the device');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    for (const socket of sockets) { socket.destroy(); }
    links.close();
    web.close();
    fs.rmSync(device.folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
