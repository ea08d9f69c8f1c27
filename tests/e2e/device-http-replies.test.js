// Device HTTP replies are read as HTTP is, on each road over device HTTP: a download by link (a
// loopback TLS server of the test's own), a configuration export and a CGI record download (the
// device's loopback web server). Hostile replies (two lengths, a decoy name, chunked, gzip not asked
// for, a junk status line, 404 and 500 with a body and keep-alive, a redirect to itself, a second
// redirect) each end with the road's failure within its bound, and no file under the final name nor
// its ".part"; a head sent a byte a second ends each road within the head's limit; the same body with
// correct names in any case arrives whole. A configuration export is cut by "LogoutDevice": the page
// hears "ConfigFileExported" false, and no file stays.
'use strict';
const assert = require('assert');
const fs = require('fs');
const net = require('net');
const path = require('path');
const tls = require('tls');
const h = require('./lib/harness');
const { hasOpenssl, makeCertificates } = require('./lib/certificates');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const BODY = 'a whole file behind the link\n';
const HEAD_LIMIT_MS = 10000;  // the client reads a reply's head within this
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
// Redirects: to the same place, and (from the device's web server) to the TLS server, which
// redirects again. The client follows a redirect over TLS to the port named, with the same request.
const REDIRECTS = ['self-redirect', 'redirect-tls'];
const HOSTILE = ['two-lengths', 'decoy', 'chunked', 'gzip', 'junk-status', '404', '500', 'self-redirect'];
const HOSTILE_ON_THE_DEVICE = HOSTILE.concat(['redirect-tls']);
let lastHead = 0;  // when the last head of either server went
const WHOLE = ['lower-case', 'upper-case'];

function track(socket) {
  sockets.add(socket);
  socket.once('close', () => sockets.delete(socket));
  socket.on('error', () => {});
}

// Answers one request by its reply name, its content of `type`; `base` is the server's own URL, `tls`
// the TLS server's, for the redirects.
function answer(socket, name, { base, tls: tlsBase, type }) {
  if (REDIRECTS.includes(name)) {
    const location = name === 'self-redirect' ? base + '/self-redirect' : tlsBase + '/self-redirect';
    socket.write('HTTP/1.1 302 Found\r\nLocation: ' + location + '\r\nContent-Length: 0\r\n\r\n');
  } else if (name === 'trickle') {
    // A status line and then a header a byte a second, for ever.
    socket.write('HTTP/1.1 200 OK\r\n');
    const header = Buffer.from('Content-Type: application/octet-stream\r\n');
    let sent = 0;
    const drip = setInterval(() => { socket.write(header.subarray(sent % header.length, sent % header.length + 1)); sent += 1; }, 1000);
    socket.once('close', () => clearInterval(drip));
  } else if (name === 'backup') {
    // The device's configuration backup: 30,000 bytes, 1,000 every 100 ms.
    socket.write('HTTP/1.1 200 OK\r\nContent-Type: application/binarytet-stream\r\nContent-Length: 30000\r\n\r\n');
    const drip = setInterval(() => socket.write(Buffer.alloc(1000, 0x42)), 100);
    socket.once('close', () => clearInterval(drip));
  } else {
    socket.write((REPLIES[name] || REPLIES['404']).replace(/application\/octet-stream/g, type));
  }
}

// A server of hostile replies, over TLS when `credentials` are given. A request for "/<name>" of a
// reply is answered by that reply; any other by the reply `server.mode` names, its content of
// `server.type`. The connection stays open; `requests` counts the requests. `server.tlsBase` is the
// TLS server's URL for a redirect there.
function replyServer(credentials) {
  const onSocket = (socket) => {
    track(socket);
    let request = '';
    socket.on('data', (chunk) => {
      request += chunk.toString('latin1');
      while (request.includes('\r\n\r\n')) {
        const head = request.slice(0, request.indexOf('\r\n\r\n'));
        request = request.slice(request.indexOf('\r\n\r\n') + 4);
        const named = (/^[A-Z]+ \/([^ ]*) /.exec(head) || [])[1];
        const name = REPLIES[named] || REDIRECTS.includes(named) || named === 'trickle' ? named : server.mode;
        server.requests += 1;
        lastHead = Date.now();
        const base = (credentials ? 'https' : 'http') + '://127.0.0.1:' + server.address().port;
        answer(socket, name, { base, tls: server.tlsBase || base, type: server.type });
      }
    });
  };
  const server = credentials ? tls.createServer(credentials, onSocket) : net.createServer(onSocket);
  server.requests = 0;
  server.mode = 'self-redirect';
  server.type = 'application/octet-stream';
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
  const links = await replyServer(certificates.trusted);
  // The device's web interface and file service, on the port the device is logged in at.
  const web = await replyServer();
  web.tlsBase = 'https://127.0.0.1:' + links.address().port;
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const camera = Object.assign({}, shipped.devices[0], { address: '127.0.0.1', port: web.address().port });
  const devicesFile = path.join(device.folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [camera] }));
  const service = await h.startPushport(out, {
    settings: { pageFileFolders: [device.folder] },
    env: { WIRELINK_DEVICES: devicesFile, SSL_CERT_FILE: certificates.authority, ...device.env },
  });
  const login = { ip: '127.0.0.1', svrPort: camera.port, userName: 'admin', password: 'admin123', rtspPort: 554, protocol: 'TCP' };
  const records = path.join(device.folder, 'records');
  let ok = false;
  try {
    const page = await openPage(service.port);
    assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'PlaybackRecord', path: records }), true);
    const deviceId = await page.call('LoginDevice', login);
    assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
    // Each road fetches the reply `name`; it answers whether it succeeded, the file it saves to and
    // when its end was heard.
    const whenHeard = async (test, what, timeoutMs) => {
      await h.pollUntil(test, what, timeoutMs);
      return Date.now();
    };
    const roads = {
      link: async (name, timeoutMs) => {
        const target = path.join(device.folder, 'link-' + name + '.bin');
        const heard = page.eventsNamed('downloadLink').length;
        const id = await page.call('DownloadByLink', { link: 'https://127.0.0.1:' + links.address().port + '/' + name, fileName: target });
        assert.ok(id > 0, 'DownloadByLink answered ' + id);
        const at = await whenHeard(() => page.eventsNamed('downloadLink').length > heard || undefined, 'downloadLink of ' + name, timeoutMs);
        return { success: page.eventsNamed('downloadLink')[heard].success, target, at };
      },
      'configuration export': async (name, timeoutMs) => {
        const target = path.join(device.folder, 'export-' + name + '.bin');
        const heard = page.eventsNamed('ConfigFileExported').length;
        assert.strictEqual(await page.call('ExportConfigFile', { sessionID: 'abc123', fileName: target }), true);
        const at = await whenHeard(() => page.eventsNamed('ConfigFileExported').length > heard || undefined, 'ConfigFileExported of ' + name, timeoutMs);
        return { success: page.eventsNamed('ConfigFileExported')[heard].success, target, at };
      },
      'CGI download': async (name, timeoutMs) => {
        const target = path.join(records, 'cgi-' + name + '.dav');
        const errors = page.eventsNamed('DownLoadError').length;
        const id = await page.call('DownloadOneVideoFileByCGI', { deviceID: deviceId, remotePath: '/mnt/sd/1/' + name + '.dav', prefix: 'cgi-' + name, format: 'dav' });
        assert.ok(id > 0, 'DownloadOneVideoFileByCGI answered ' + id);
        let progress = 0;
        const at = await whenHeard(async () => {
          progress = await page.call('GetDownoadProgress', { requestID: id });
          return progress === 1000 || progress === -1 || undefined;
        }, 'the end of the CGI download of ' + name, timeoutMs);
        if (progress === -1) { assert.ok(page.eventsNamed('DownLoadError').length > errors, name + ': "DownLoadError" heard'); }
        return { success: progress === 1000, target, at };
      },
    };
    const noFile = (target, what) => assert.ok(!fs.existsSync(target) && !fs.existsSync(target + '.part'), what + ': no file stays');
    // The export takes only the type of a configuration backup.
    const typeOf = (road) => (road === 'configuration export' ? 'application/binarytet-stream' : 'application/octet-stream');
    const hostileEnds = (road, names, boundMs) => async () => {
      web.type = typeOf(road);
      for (const name of names) {
        web.mode = name;
        const overTls = links.requests;
        const ended = await roads[road](name, 10000 * h.SLOWDOWN);
        const afterHeadMs = ended.at - lastHead;
        if (name === 'redirect-tls') { assert.ok(links.requests > overTls, 'the redirect was followed over TLS'); }
        assert.strictEqual(ended.success, false, name);
        assert.ok(afterHeadMs < boundMs * h.SLOWDOWN, name + ': the failure came ' + afterHeadMs + ' ms after the head');
        noFile(ended.target, name);
      }
    };
    const wholeDownloads = (road) => async () => {
      web.type = typeOf(road);
      for (const name of WHOLE) {
        web.mode = name;
        const ended = await roads[road](name, 10000 * h.SLOWDOWN);
        assert.strictEqual(ended.success, true, name);
        assert.strictEqual(fs.readFileSync(ended.target, 'utf8'), BODY, name);
      }
    };
    ok = await h.runChecks([
      ['hostile link replies end with their failure, at once, and leave no file', hostileEnds('link', HOSTILE, 100)],
      ['the same body with correct names in any case downloads whole by link', wholeDownloads('link')],
      ['hostile replies to a configuration export end with its failure, at once, and leave no file', hostileEnds('configuration export', HOSTILE_ON_THE_DEVICE, 500)],
      ['the same body with correct names in any case is exported whole', wholeDownloads('configuration export')],
      ['hostile replies to a CGI download end with its failure, at once, and leave no file', hostileEnds('CGI download', HOSTILE_ON_THE_DEVICE, 500)],
      ['the same body with correct names in any case downloads whole over CGI', wholeDownloads('CGI download')],
      ['a head a byte a second ends each road within the head\'s limit', async () => {
        web.mode = 'trickle';
        const bound = (HEAD_LIMIT_MS + 2000) * h.SLOWDOWN;
        const started = Date.now();
        const ended = await Promise.all(Object.keys(roads).map((road) => roads[road]('trickle', bound)));
        for (const [index, road] of Object.keys(roads).entries()) {
          assert.strictEqual(ended[index].success, false, road);
          const tookMs = ended[index].at - started;
          assert.ok(tookMs < bound, road + ' ended ' + tookMs + ' ms after its start');
          assert.ok(tookMs > HEAD_LIMIT_MS * 0.8, road + ': the head\'s limit ended it, not another fault (' + tookMs + ' ms)');
          noFile(ended[index].target, road);
        }
      }],
      ['"LogoutDevice" cuts a configuration export: its failure is heard, no file stays, nothing more is asked', async () => {
        web.mode = 'backup';
        const target = path.join(device.folder, 'backup.bin');
        assert.strictEqual(await page.call('ExportConfigFile', { sessionID: 'abc123', fileName: target }), true);
        await h.sleep(500);
        const asked = web.requests;
        const heard = page.eventsNamed('ConfigFileExported').length;
        assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
        await h.pollUntil(() => page.eventsNamed('ConfigFileExported').length > heard || undefined, 'ConfigFileExported', 5000 * h.SLOWDOWN);
        assert.strictEqual(page.eventsNamed('ConfigFileExported')[heard].success, false);
        await h.sleep(500);
        noFile(target, 'the export');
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
