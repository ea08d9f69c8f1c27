// A record download over the device's HTTP file service after a mistyped password: the device's
// service asks for Digest credentials; the page first logs in with a wrong password, then with the
// right one, and the download answers the challenge with the password that worked.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const RECORD = '/mnt/sd/1/clip.dav';

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'download-login-e2e-'));
  const port = await h.freePort();
  const devices = path.join(folder, 'devices.json');
  fs.writeFileSync(devices, JSON.stringify({ devices: [{
    address: '127.0.0.1', port, httpFiles: true, httpDigest: true, channels: 1,
    users: [{ name: 'admin', password: 'admin123', rights: ['Monitor_01', 'Replay_01', 'Backup_01'] }],
    records: [{ channel: 0, start: '2026-12-01 08:00:00', end: '2026-12-01 08:00:03', file: RECORD }],
  }] }));
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_DEVICES: devices } });
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket);
    const login = (password) => page.call('LoginDevice', { ip: '127.0.0.1', svrPort: port, userName: 'admin', password, rtspPort: 554, protocol: 'TCP' });
    ok = await h.runChecks([
      ['a wrong password, then the right one, and the record downloads', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'PlaybackRecord', path: path.join(folder, 'records') }), true);
        assert.strictEqual(await login('admin12'), -1);
        const deviceId = await login('admin123');
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        const request = await page.call('DownloadOneVideoFileByCGI', { deviceID: deviceId, remotePath: RECORD, prefix: 'clip', format: 'dav' });
        assert.ok(request > 0, 'DownloadOneVideoFileByCGI answered ' + request);
        let progress = 0;
        const deadline = Date.now() + 10000 * h.SLOWDOWN;
        while (progress !== 1000 && progress !== -1 && Date.now() < deadline) {
          progress = await page.call('GetDownoadProgress', { requestID: request });
          if (progress !== 1000) { await h.sleep(100); }
        }
        assert.strictEqual(progress, 1000, 'the download ended with ' + progress);
        const file = path.join(folder, 'records', 'clip.dav');
        assert.ok(fs.existsSync(file) && fs.statSync(file).size > 0, file + ' holds the record');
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
