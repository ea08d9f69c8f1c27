// A link whose host name the resolver answers only after the lookup's 3 s limit holds no page: the
// resolver stand-in (PP_RESOLVER_ANSWERS) keeps the dotless name "slowname" for 4 s. "DownloadByLink"
// answers at once, another page's "GetVersion" too, the request ends with "downloadLink" false after
// one limit (not one for IPv6 and another for IPv4) and leaves no file; a stop during a lookup is as
// quick as one without.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const LIMIT_MS = 3000;
// "At once": far below the lookup's limit, which a call held by the lookup would take, and with
// room for a busy machine's scheduling (such a call takes a few milliseconds on an idle one).
const ANSWER_MS = 500 * h.SLOWDOWN;
const opened = [];

// The result of a page call and how long it took.
async function timed(page, method, params) {
  const start = Date.now();
  const result = await page.call(method, params);
  return { result, ms: Date.now() - start };
}

async function openPage(port, origin) {
  const page = await h.openPageSession(WebSocket, port, opened, { origin });
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  return page;
}

async function main() {
  const out = h.requireInstall(['Avcore.so']);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-slow-lookup-'));
  const pageFolder = path.join(work, 'page-files');
  fs.mkdirSync(pageFolder);
  const answers = path.join(work, 'resolver.txt');
  fs.writeFileSync(answers, 'slowname 4000\nslow.example 4000\n');
  const start = () => h.startPushport(out, { settings: { pageFileFolders: [pageFolder] }, env: { PP_RESOLVER_ANSWERS: answers } });
  const service = await start();
  let ok = false;
  try {
    const linker = await openPage(service.port, 'http://192.168.1.50');
    const other = await h.openPageSession(WebSocket, service.port, opened, {});
    ok = await h.runChecks([
      ['"DownloadByLink" and another page\'s "GetVersion" answer at once while the name is looked up', async () => {
        const target = path.join(pageFolder, 'slow.bin');
        const begun = Date.now();
        const download = await timed(linker, 'DownloadByLink', { link: 'https://slowname/f.bin', fileName: target });
        assert.ok(download.result > 0, 'DownloadByLink answered ' + download.result);
        assert.ok(download.ms < ANSWER_MS, 'DownloadByLink took ' + download.ms + ' ms');
        const version = await timed(other, 'GetVersion', {});
        assert.ok(version.ms < ANSWER_MS, 'GetVersion took ' + version.ms + ' ms');
        // More such links, a dotted name among them, hold nobody either.
        for (const link of ['https://slow.example/f.bin', 'https://slowname:8443/g.bin']) {
          const more = await timed(linker, 'DownloadByLink', { link, fileName: path.join(pageFolder, 'more.bin') });
          assert.ok(more.result > 0 && more.ms < ANSWER_MS, link + ': ' + JSON.stringify(more));
        }
        const again = await timed(other, 'GetVersion', {});
        assert.ok(again.ms < ANSWER_MS, 'GetVersion took ' + again.ms + ' ms');
        assert.ok(Date.now() - begun < LIMIT_MS, 'all of it within the lookup');
        const ends = await linker.waitForEvents('downloadLink', 3, 2 * LIMIT_MS);
        const waited = Date.now() - begun;
        assert.ok(ends.every((end) => end.success === false), JSON.stringify(ends));
        assert.ok(waited >= LIMIT_MS - 200 && waited < 1.5 * LIMIT_MS * h.SLOWDOWN,
          'the failure after one limit in all: ' + waited + ' ms');
        assert.deepStrictEqual(fs.readdirSync(pageFolder), [], 'no file is left');
      }],
      ['a stop during a lookup takes no longer than one without', async () => {
        const quiet = await start();
        const stopBegun = Date.now();
        assert.deepStrictEqual(await quiet.stop(), { code: 0, signal: null });
        const plainMs = Date.now() - stopBegun;
        const busy = await start();
        const page = await openPage(busy.port, 'http://192.168.1.50');
        assert.ok(await page.call('DownloadByLink', { link: 'https://slowname/f.bin', fileName: path.join(pageFolder, 'cut.bin') }) > 0);
        await h.sleep(300);
        const busyBegun = Date.now();
        assert.deepStrictEqual(await busy.stop(), { code: 0, signal: null });
        const busyMs = Date.now() - busyBegun;
        assert.ok(busyMs < plainMs + 500 * h.SLOWDOWN, 'the stop took ' + busyMs + ' ms, one without a lookup ' + plainMs + ' ms');
      }],
    ]);
  } finally {
    opened.forEach((socket) => socket.terminate());
    await service.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.log('FAIL ' + (error && error.stack ? error.stack : error)); process.exit(1); });
