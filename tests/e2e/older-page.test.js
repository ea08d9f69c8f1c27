// An older page over the WebSocket, on the simulated device: it declares the web type "gen4.0",
// logs in and shows live video through the older calls, takes a snapshot with the older window
// command, and downloads a found record through the older download and progress calls.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { CHANNEL_COLOURS } = require('./lib/live');
const { findRecords } = require('./lib/records');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
// The browser's page starts 80 pixels down the simulated screen.
const PAGE_TOP = 80;
const DAY = '2026-12-14';

// The share of sample points inside the video area whose colour is near the channel's background.
function shareOfChannelColour(screen) {
  let near = 0;
  let all = 0;
  for (let fy = 0.3; fy < 0.95; fy += 0.1) {
    for (let fx = 0.1; fx < 0.95; fx += 0.1) {
      ++all;
      const pixel = screen.pixel(Math.round(VIDEO.left + fx * VIDEO.width), Math.round(PAGE_TOP + VIDEO.top + fy * VIDEO.height));
      if (h.nearColour(pixel, CHANNEL_COLOURS[0], 30)) { ++near; }
    }
  }
  return near / all;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Tilebridge.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so',
                                'Panekit.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'older-page-e2e-'));
  const snapshots = path.join(folder, 'live');
  fs.mkdirSync(snapshots);
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] } });
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket, { callMs: 30000 });
    ok = await h.runChecks([
      ['the older page declares itself, makes its display and logs in', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetWebType', { info: 'gen4.0' }), true);
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        assert.strictEqual(await page.call('LoginDeviceEx', { ip: '192.168.1.108', port: 37777, username: 'admin',
                                                             password: 'admin123', specCap: 0 }), 0);
      }],
      ['the older live view shows the device\'s picture in the selected window', async () => {
        assert.strictEqual(await page.call('ConnectRealVideo', { channel: 0, stream: 0 }), true);
        const screen = await h.waitForScreen(service.port, (s) => shareOfChannelColour(s) > 0.4, 10000);
        assert.ok(!screen.error, screen.error + '; share of the channel colour ' + shareOfChannelColour(screen).toFixed(2));
        // The same stream on the same window again is the one already shown.
        assert.strictEqual(await page.call('ConnectRealVideo', { channel: 0, stream: 0 }), true);
      }],
      ['the older named snapshot answers true only when the picture was written', async () => {
        const named = path.join(folder, 'named', 'one');
        assert.strictEqual(await page.call('SnapOnePicture', { path: named, format: 'jpg', flag: false }), true);
        assert.ok(fs.statSync(named + '.jpg').size > 0, 'no picture at ' + named + '.jpg');
        // A name without a folder writes nothing.
        assert.strictEqual(await page.call('SnapOnePicture', { path: 'nofolder', format: 'jpg', flag: false }), false);
        // No folder can be made under a plain file.
        const plain = path.join(folder, 'plain');
        fs.writeFileSync(plain, 'x');
        const unwritable = path.join(plain, 'inside', 'two');
        assert.strictEqual(await page.call('SnapOnePicture', { path: unwritable, format: 'jpg', flag: false }), false);
        assert.ok(!fs.existsSync(unwritable + '.jpg'));
      }],
      ['the older snapshot command writes a picture into the live snapshot folder', async () => {
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: snapshots }), true);
        assert.strictEqual(await page.call('SubVideoWndCtrl', { style: 2, state: 1 }), true);
        await page.until(() => (fs.readdirSync(snapshots).some((f) => f.endsWith('.jpg')) ? true : undefined), 10000,
                         'a picture in ' + snapshots);
      }],
      ['the older download of a found record reaches 1000 and writes the file', async () => {
        const device = await page.call('LoginDevice', { ip: '192.168.1.108', svrPort: 37777, userName: 'admin',
                                                        password: 'admin123', rtspPort: 554, protocol: 'TCP' });
        assert.ok(device > 0, 'login ' + device);
        const records = await findRecords(page, device, DAY + ' 19:00:00', DAY + ' 23:59:59');
        // Downloads without a folder of their own go to the playback record folder (index 4).
        assert.strictEqual(await page.call('SetConfigPath', { type: 4, path: folder }), true);
        const saved = path.join('C:\\records', 'older.dav');
        assert.strictEqual(await page.call('DownloadByRecordFile', { fileInfo: JSON.stringify(records[0]), saveName: saved,
                                                                    format: 'dav' }), 1);
        let progress = 0;
        const deadline = Date.now() + 15000;
        while (progress !== 1000 && progress !== -1 && Date.now() < deadline) {
          progress = await page.call('GetPlaybackMsg', { lcmd: 0 });
          await h.sleep(100);
        }
        assert.strictEqual(progress, 1000);
        const written = fs.readdirSync(folder).filter((f) => f.startsWith('older'));
        assert.ok(written.length > 0 && fs.statSync(path.join(folder, written[0])).size > 0, 'written: ' + written);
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
