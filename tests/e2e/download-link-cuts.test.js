// A download by link that is cut leaves no file under the name asked for. A loopback https server
// announces 100,000 bytes and sends 100 every 100 ms; once 1,500 of them went out (1.5 s in), the
// page's close, SIGTERM, SIGHUP and "StopDownloadByLink" each cut a download: the first three leave
// only "<name>.part" with what arrived, the user's stop leaves nothing, and the launcher's stops end
// it with 0. A download that arrives whole keeps only its name.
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

const ANNOUNCED = 100000;
const WHOLE = Buffer.from('a whole file behind the link\n');
const CUT_AFTER_BYTES = 1500;
const opened = [];

// "/drip" drips its announced bytes; any other path is the whole small file. `open()` counts the
// connections the server still holds; `drips` holds the bytes each drip sent so far, in order.
function serve(credentials) {
  const sockets = new Set();
  const drips = [];
  const server = https.createServer(credentials, (request, response) => {
    if (request.url !== '/drip') {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': WHOLE.length });
      response.end(WHOLE);
      return;
    }
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': ANNOUNCED });
    const number = drips.push(0) - 1;
    const drip = setInterval(() => { response.write(Buffer.alloc(100, 0x61)); drips[number] += 100; }, 100);
    response.once('close', () => clearInterval(drip));
  });
  server.on('secureConnection', (socket) => { sockets.add(socket); socket.once('close', () => sockets.delete(socket)); });
  server.open = () => sockets.size;
  server.drips = drips;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function openPage(port) {
  const page = await h.openPageSession(WebSocket, port, opened, { origin: 'http://192.168.1.50' });
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  return page;
}

const sizeOf = (file) => (fs.existsSync(file) ? fs.statSync(file).size : -1);

async function main() {
  const out = h.requireInstall(['Avcore.so']);
  if (!hasOpenssl()) { h.skip('openssl is not installed'); }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-link-cuts-'));
  const pageFolder = path.join(work, 'page-files');
  fs.mkdirSync(pageFolder);
  const certificates = makeCertificates(work);
  const server = await serve(certificates.trusted);
  const link = (target) => 'https://127.0.0.1:' + server.address().port + target;
  const start = () => h.startPushport(out, {
    settings: { pageFileFolders: [pageFolder] },
    env: { SSL_CERT_FILE: certificates.authority },
  });
  // A drip download of `name` on its way until CUT_AFTER_BYTES went out, its part holding what arrived.
  const dripInto = async (page, name) => {
    const target = path.join(pageFolder, name);
    const drip = server.drips.length;
    const id = await page.call('DownloadByLink', { link: link('/drip'), fileName: target });
    assert.ok(id > 0, 'DownloadByLink answered ' + id);
    await h.pollUntil(() => server.drips[drip] >= CUT_AFTER_BYTES, CUT_AFTER_BYTES + ' bytes sent', 10000);
    assert.ok(fs.existsSync(target + '.part'), 'the download writes ' + name + '.part');
    assert.ok(!fs.existsSync(target), 'nothing under the final name while it runs');
    return { target, id };
  };
  const expectCut = async (target, partKept) => {
    await h.pollUntil(() => server.open() === 0, 'the cut connection to close', 5000);
    assert.ok(!fs.existsSync(target), 'no file under the final name ' + target);
    assert.strictEqual(fs.existsSync(target + '.part'), partKept, (partKept ? 'the part stays' : 'no part stays'));
    if (partKept) {
      // About 100 bytes each 100 ms, written out at the cut.
      const kept = sizeOf(target + '.part');
      assert.ok(kept >= 500 && kept < ANNOUNCED, 'the part holds what arrived: ' + kept + ' bytes');
    }
  };
  const service = await start();
  let ok = false;
  try {
    ok = await h.runChecks([
      ['a whole download keeps only its name', async () => {
        const page = await openPage(service.port);
        const target = path.join(pageFolder, 'whole.bin');
        assert.ok(await page.call('DownloadByLink', { link: link('/whole'), fileName: target }) > 0);
        const end = await page.event('downloadLink');
        assert.strictEqual(end.params.success, true);
        assert.deepStrictEqual(fs.readFileSync(target), WHOLE);
        assert.ok(!fs.existsSync(target + '.part'), 'no part stays');
      }],
      ['"StopDownloadByLink" leaves no file', async () => {
        const page = await openPage(service.port);
        const { target, id } = await dripInto(page, 'stopped.bin');
        assert.strictEqual(await page.call('StopDownloadByLink', { requestID: id }), true);
        await expectCut(target, false);
      }],
      ['the page\'s close leaves only the part', async () => {
        const page = await openPage(service.port);
        const { target } = await dripInto(page, 'closed.bin');
        page.socket.close();
        await expectCut(target, true);
      }],
      ['SIGTERM and SIGHUP stop the launcher with 0 and leave only the part', async () => {
        for (const signal of ['SIGTERM', 'SIGHUP']) {
          const own = await start();
          const page = await openPage(own.port);
          const { target } = await dripInto(page, signal + '.bin');
          const ended = await own.stop(signal);
          assert.deepStrictEqual(ended, { code: 0, signal: null }, signal + ': the launcher ended so');
          await expectCut(target, true);
        }
      }],
    ]);
  } finally {
    opened.forEach((socket) => socket.terminate());
    await service.stop();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.log('FAIL ' + (error && error.stack ? error.stack : error)); process.exit(1); });
