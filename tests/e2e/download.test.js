// Record downloads as a page does them over the WebSocket: log in to the simulated device, search
// the day, download one record by file with the progress events of an XVR product to completion,
// then a span by time followed with "GetDownoadProgress"; each file holds the device's frames. A batch
// of pictures from the device's card lands in the save folder, each reported with its extra info.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { openCallSession, findRecords } = require('./lib/records');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const DAY = '2026-12-14';
const opened = [];

// A session logged in to the simulated device after the page's set-up calls; `productType`, when
// given, is declared before the login.
async function loggedInPage(port, productType) {
  const page = await openCallSession(WebSocket, port, opened);
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  if (productType) { assert.strictEqual(await page.call('SetProductType', { type: productType }), true); }
  const device = await page.call('LoginDevice', { ip: '192.168.1.108', svrPort: 37777, userName: 'admin',
                                                  password: 'admin123', rtspPort: 554, protocol: 'TCP' });
  assert.ok(device > 0, 'login ' + device);
  return { page, device };
}

// The stream format's frames in a file: each a header (its size at offset 4, its payload length at
// offset 12) and its payload.
function frameCount(file) {
  const bytes = fs.readFileSync(file);
  let count = 0;
  for (let at = 0; at + 16 <= bytes.length; ++count) {
    at += bytes.readUInt16LE(at + 4) + bytes.readUInt32LE(at + 12);
  }
  return count;
}

async function main() {
  const out = h.requireInstall();
  if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Devlink.so'))) {
    h.skip('the media component or the device client is not built');
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-downloads-'));
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] } });
  let ok = false;
  try {
    ok = await h.runChecks([
      ['download a found record by file with its progress events, then a span by time', async () => {
        const { page, device } = await loggedInPage(service.port, 'XVR');
        const [record] = await findRecords(page, device, DAY + ' 19:00:00', DAY + ' 23:59:59');
        assert.strictEqual(record.StartTime, DAY + ' 20:00:00');

        const id = await page.call('DownloadByFile', { fileInfo: record, path: folder, savedName: 'by-file', format: 'dav' });
        assert.ok(id > 0, 'request id ' + id);
        const done = await page.waitEvent((m) => m.event === 'DownloadPos' && m.params.id === id && m.params.percent === 100);
        const percents = page.events.filter((m) => m.event === 'DownloadPos' && m.params.id === id).map((m) => m.params.percent);
        console.log('     by file: request ' + id + ', percents ' + JSON.stringify(percents));
        assert.ok(percents.length >= 2, 'progress before the end: ' + JSON.stringify(percents));
        assert.deepStrictEqual([...percents].sort((a, b) => a - b), percents);
        assert.strictEqual(done.params.speed, 0);
        // 30 recorded seconds at 25 frames a second.
        assert.strictEqual(frameCount(path.join(folder, 'by-file.dav')), 750);

        const clip = await page.call('DownloadByTime', { fileInfo: '[{"Channel": 0}]', path: folder, savedName: 'by-time',
                                                         startTime: DAY + ' 20:00:01', endTime: DAY + ' 20:00:02', format: 'dav' });
        assert.ok(clip > id, 'clip id ' + clip);
        // Asked as a page asks; while the XVR poll still runs it may complete the clip first and say so
        // with its last "DownloadPos".
        let progress = 0;
        const polledToEnd = () => page.events.some((m) => m.event === 'DownloadPos' && m.params.id === clip && m.params.percent === 100);
        const deadline = Date.now() + 15000;
        while (progress !== 1000 && progress !== -1 && !polledToEnd() && Date.now() < deadline) {
          progress = await page.call('GetDownoadProgress', { requestID: clip });
          await h.sleep(100);
        }
        assert.ok(progress === 1000 || polledToEnd(), 'the clip ended at ' + progress);
        assert.strictEqual(frameCount(path.join(folder, 'by-time.dav')), 25);
        assert.strictEqual(await page.call('GetDownoadProgress', { requestID: 9999 }), -1);
        assert.strictEqual(page.events.filter((m) => m.event === 'DownLoadError').length, 0);
      }],
      ['a ten-minute record downloaded by file ends in a tenth of its recorded length', async () => {
        const { page, device } = await loggedInPage(service.port);
        const [record] = await findRecords(page, device, DAY + ' 07:00:00', DAY + ' 08:30:00');
        assert.deepStrictEqual([record.StartTime, record.EndTime], [DAY + ' 08:00:00', DAY + ' 08:10:00']);

        const started = Date.now();
        const id = await page.call('DownloadByFile', { fileInfo: record, path: folder, savedName: 'ten-minutes', format: 'dav' });
        assert.ok(id > 0, 'request id ' + id);
        let progress = 0;
        const seen = [];
        // A tenth of the recorded length (longer under a sanitizer, whose launcher is that much slower).
        const limitMs = 60000 * h.SLOWDOWN;
        while (progress !== 1000 && progress !== -1 && Date.now() - started < limitMs) {
          progress = await page.call('GetDownoadProgress', { requestID: id });
          seen.push(progress);
          await h.sleep(250);
        }
        const seconds = (Date.now() - started) / 1000;
        console.log('     ten minutes by file: ' + progress + ' per mille after ' + seconds.toFixed(1) + ' s');
        assert.strictEqual(progress, 1000, 'per mille after ' + limitMs / 1000 + ' s: ' + JSON.stringify(seen.slice(-5)));
        assert.ok(seen.length >= 2, 'progress before the end: ' + JSON.stringify(seen));
        // 600 recorded seconds at 25 frames a second.
        assert.strictEqual(frameCount(path.join(folder, 'ten-minutes.dav')), 15000);
      }],
      ['"StopAllDownload" stops the downloads a page started by file and by time, each kept as its .part', async () => {
        const { page, device } = await loggedInPage(service.port);
        const [record] = await findRecords(page, device, DAY + ' 07:00:00', DAY + ' 08:30:00');
        const byFile = await page.call('DownloadByFile', { fileInfo: record, path: folder, savedName: 'stopped-by-file', format: 'dav' });
        const byTime = await page.call('DownloadByTime', { fileInfo: '[{"Channel": 0}]', path: folder, savedName: 'stopped-by-time',
                                                           startTime: record.StartTime, endTime: record.EndTime, format: 'dav' });
        assert.ok(byFile > 0 && byTime > byFile, 'request ids ' + byFile + ', ' + byTime);
        // Written as their ".part" until whole: a stop leaves them so.
        const files = ['stopped-by-file.dav.part', 'stopped-by-time.dav.part'].map((name) => path.join(folder, name));
        const sizes = () => files.map((file) => (fs.existsSync(file) ? fs.statSync(file).size : 0));
        const deadline = Date.now() + 15000 * h.SLOWDOWN;
        while (sizes().some((size) => size === 0) && Date.now() < deadline) { await h.sleep(100); }
        assert.ok(sizes().every((size) => size > 0), 'both downloads write: ' + JSON.stringify(sizes()));

        assert.strictEqual(await page.call('StopAllDownload', {}), true);
        await h.sleep(300 * h.SLOWDOWN);  // frames already handed over before the stop
        const stopped = sizes();
        await h.sleep(1500);
        console.log('     stopped at ' + JSON.stringify(stopped) + ' bytes, then ' + JSON.stringify(sizes()));
        assert.deepStrictEqual(sizes(), stopped, 'the files no longer grow');
        for (const id of [byFile, byTime]) {
          assert.strictEqual(await page.call('GetDownoadProgress', { requestID: id }), -1, 'request ' + id + ' stopped');
        }
        assert.ok(!fs.existsSync(path.join(folder, 'stopped-by-file.dav')), 'no whole file of a stopped download');
      }],
      ['download a batch of pictures from the device card, each with its extra info', async () => {
        const { page } = await loggedInPage(service.port);
        const saved = path.join(folder, 'pictures');
        const picture = (name, recNo) => ({ Channel: 0, Length: 4096, GroupID: 1, UTC: 1797278400 + recNo, RecNo: recNo,
                                            Path: '/mnt/sd/' + DAY + '/' + name, CustomFileName: '' });
        const info = { Files: [picture('a.jpg', 1), picture('b.jpg', 2)], NameCaps: '', AttrTimeType: 0, SavedDir: saved };
        assert.strictEqual(await page.call('StartPictureDownload', { strFilesInfo: JSON.stringify(info) }), true);
        assert.strictEqual(await page.call('GetPictureDownloadMsg', { mode: 2 }), 8);
        await page.waitEvent((m) => m.event === 'PicDownloadProgress' && m.params.Progress.FileCount === 2);
        const extras = page.events.filter((m) => m.event === 'PicDownloadExtraInfo').map((m) => m.params.ExtraInfo);
        assert.deepStrictEqual(extras.map((e) => e.RecNo), [1, 2]);
        for (const extra of extras) {
          assert.ok(extra.localFilePath.startsWith(saved + '/'), extra.localFilePath);
          const bytes = fs.readFileSync(extra.localFilePath);
          assert.ok(bytes.length > 100 && bytes[0] === 0xff && bytes[1] === 0xd8, 'a JPEG picture');
        }
        assert.strictEqual(await page.call('GetPictureDownloadMsg', { mode: 3 }), 2);
        assert.strictEqual(await page.call('StopPictureDownload', {}), true);
      }],
    ]);
  } finally {
    for (const socket of opened.splice(0)) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
