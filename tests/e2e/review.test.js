// The false-alarm review end to end, as a page does it over the WebSocket: the simulated camera's
// alarm record is downloaded over its HTTP file service, its slice plays in the window with the
// analysis shown (the screen picture has the rule's line over the video), a press on the target
// selects it, a capture of that target fills a material folder with pictures of its box, and
// clearing the review deletes the downloaded file.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const r = require('./lib/review');
const { findWindow, lineShare } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/Sketchlay.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'review-e2e-'));
  const devicePort = await h.freePort();
  const devicesFile = r.reviewDevicesFile(out, folder, devicePort);
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_DEVICES: devicesFile } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000 });
    let localPath = '';
    let player = 0;
    let win = null;
    ok = await h.runChecks([
      ['a window, the folders and the camera\'s login', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        for (const key of ['PlaybackRecord', 'LiveSnapshot']) {
          assert.strictEqual(await page.call('SetStoragePath', { pathKey: key, path: path.join(folder, key) }), true);
        }
        const deviceId = await page.call('LoginDevice', { ip: '127.0.0.1', svrPort: devicePort, userName: 'admin', password: 'admin123', rtspPort: 554, protocol: 'TCP' });
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
      }],
      ['"DownloadMisreportVideo" of the alarm record answers 1 and "MisreportVideoDownloaded" follows', async () => {
        assert.strictEqual(await page.call('DownloadMisreportVideo', { remotePath: r.RECORD.file }), 1);
        const event = await page.event('MisreportVideoDownloaded');
        assert.strictEqual(event.params.remotePath, r.RECORD.file, JSON.stringify(event.params));
        assert.strictEqual(event.params.result, true, JSON.stringify(event.params));
        localPath = event.params.localPath;
        assert.strictEqual(localPath, path.join(folder, 'PlaybackRecord', '20260314_100000.dav'));
        assert.ok(fs.statSync(localPath).size > 40 * 1000, 'the file has ' + fs.statSync(localPath).size + ' bytes');
      }],
      ['"PlayMisreportVideo" answers the player and the screen shows the rule over the played slice', async () => {
        player = await page.call('PlayMisreportVideo', {
          localPath, videoStartTimetamp: r.realMs(0), videoEndTimetamp: r.realMs(40000),
          playStartTimetamp: r.realMs(1000), playEndTimetamp: r.realMs(40000), play: true });
        assert.ok(player > 0, 'PlayMisreportVideo answered ' + player);
        let share = 0;
        const screen = await h.waitForScreen(service.port, (s) => (share = lineShare(s, (win = findWindow(s, AREA)), r.LINE)) > 0.7, 15000);
        assert.ok(!screen.error, screen.error + ': line share ' + share.toFixed(2) + ' in ' + JSON.stringify(win));
      }],
      ['"locatevideoByTimestamp" inside the slice is true, before it false', async () => {
        assert.strictEqual(await page.call('locatevideoByTimestamp', { playID: player, locate: r.realMs(2000) }), true);
        assert.strictEqual(await page.call('locatevideoByTimestamp', { playID: player, locate: r.realMs(500) }), false);
      }],
      ['with selection on, a press on the target gives "MisreportObjectSelected" with its ID', async () => {
        assert.strictEqual(await page.call('EnableMisreportObjectsSelection', { playID: player }), true);
        let event;
        for (let attempt = 0; attempt < 10 && !event; ++attempt) {
          const screen = await h.waitForScreen(service.port, (s) => lineShare(s, (win = findWindow(s, AREA)), r.LINE) > 0.7, 10000);
          assert.ok(!screen.error, screen.error);
          const { x, y } = r.targetPoint(win);
          for (const type of ['down', 'up']) {
            const reply = await h.screenInput(service.port, { type, x, y, button: 'left' });
            assert.strictEqual(reply.status, 200, JSON.stringify(reply.json));
          }
          event = await page.event('MisreportObjectSelected', () => true, 1000).catch(() => undefined);
        }
        assert.ok(event, 'no "MisreportObjectSelected" after presses on the target');
        assert.deepStrictEqual(event.params, { playID: player, objectID: r.TARGET, selected: true });
      }],
      ['"CaptureMisreportMaterial" of the target every 1000 ms fills the folder with pictures of its box', async () => {
        const condition = '{"videoStartTimetamp": ' + r.realMs(0) + ', "videoEndTimetamp": ' + r.realMs(40000) +
          ', "playStartTimetamp": ' + r.realMs(0) + ', "playEndTimetamp": ' + r.realMs(5000) +
          ', "CaptureInterval": 1000, "objectIDList": [' + r.TARGET + ']}';
        assert.strictEqual(await page.call('CaptureMisreportMaterial', { localFile: localPath, condition }), true);
        const event = await page.event('MisreportMaterialCaptured');
        const material = event.params.materialPah;
        assert.ok(material && fs.statSync(material).isDirectory(), JSON.stringify(event.params));
        const names = fs.readdirSync(material).sort();
        assert.ok(names.length >= 3, 'pictures: ' + names);
        for (const name of names) {
          assert.match(name, new RegExp('^20260314_1000\\d\\d_0_' + r.TARGET + '\\.jpg$'));
          const size = r.jpegSize(fs.readFileSync(path.join(material, name)));
          assert.ok(r.isBoxSize(size), name + ' is ' + JSON.stringify(size));
        }
      }],
      ['"ClearMisreportMaterialEnvironment" deletes the downloaded file', async () => {
        assert.strictEqual(await page.call('ClearMisreportMaterialEnvironment', {}), true);
        assert.ok(!fs.existsSync(localPath), localPath + ' is still there');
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
