// "DownloadByLink" verifies the server it downloads from: a loopback https server of the test with a
// certificate it made itself is refused, with the reason in the launcher's log, and nothing is left
// on disk; one whose certificate the trusted store vouches for (the test's own authority, named by
// SSL_CERT_FILE as the system's trusted certificates are) is downloaded.
'use strict';
const assert = require('assert');
const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { hasOpenssl, makeCertificates } = require('./lib/certificates');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const BODY = Buffer.from('the bytes behind the link\n');
const opened = [];

function serve(credentials) {
  const server = https.createServer(credentials, (request, response) => {
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': BODY.length });
    response.end(BODY);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function main() {
  const out = h.requireInstall(['Avcore.so']);
  if (!hasOpenssl()) { h.skip('openssl is not installed'); }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-link-'));
  const pageFolder = path.join(work, 'page-files');
  fs.mkdirSync(pageFolder);
  const certificates = makeCertificates(work);
  const selfMade = await serve(certificates.selfMade);
  const trusted = await serve(certificates.trusted);
  const service = await h.startPushport(out, {
    settings: { pageFileFolders: [pageFolder] },
    env: { SSL_CERT_FILE: certificates.authority },
  });
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { origin: 'http://192.168.1.50' });
    assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
    assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
    await page.call('NoticeInitializedSignal', {});
    ok = await h.runChecks([
      ['a server with a certificate it made itself is refused, with its reason, and leaves no file', async () => {
        const target = path.join(pageFolder, 'self-made.bin');
        const id = await page.call('DownloadByLink', { link: 'https://127.0.0.1:' + selfMade.address().port + '/f.bin', fileName: target });
        assert.ok(id > 0, 'DownloadByLink answered ' + id);
        const end = await page.event('downloadLink');
        assert.strictEqual(end.params.success, false);
        assert.strictEqual(await page.call('GetDownoadProgress', { requestID: id }), -1);
        assert.ok(!fs.existsSync(target), 'no file is left');
        await page.until(() => (/download by link from 127\.0\.0\.1:[0-9]+ failed: the server.s certificate was refused: self[- ]signed certificate/.test(service.errors()) ? true : undefined),
          5000, 'the log line that says why');
      }],
      ['a server whose certificate the trusted store vouches for is downloaded', async () => {
        page.events.length = 0;
        const target = path.join(pageFolder, 'trusted.bin');
        const id = await page.call('DownloadByLink', { link: 'https://127.0.0.1:' + trusted.address().port + '/f.bin', fileName: target });
        assert.ok(id > 0, 'DownloadByLink answered ' + id);
        let progress = 0;
        await page.until(() => (page.firstEvent('downloadLink') || progress === 1000 ? true : undefined), 10000, 'the download');
        for (let i = 0; i < 100 && progress !== 1000; ++i) {
          progress = await page.call('GetDownoadProgress', { requestID: id });
          if (progress !== 1000) { await h.sleep(50); }
        }
        assert.strictEqual(progress, 1000);
        assert.deepStrictEqual(fs.readFileSync(target), BODY);
      }],
    ]);
  } finally {
    opened.forEach((socket) => socket.terminate());
    await service.stop();
    selfMade.close();
    trusted.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.log('FAIL ' + (error && error.stack ? error.stack : error)); process.exit(1); });
