// A page with two devices logged in asks the first one, the one logged in earlier: a record download
// ("DownloadOneVideoFile"), a clip ("ClipRemoteVideoFiles") and a playback with a port
// ("PlaybackRemoteRecord") each reach the device library with the first device's login, as its call
// log shows; "SetDeviceConfig" of the first device is taken (it makes no device call: its settings
// are the device's own), and of a device never logged in refused.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, devicesWithCopy, openOneWindow, loginDevice } = require('./lib/live');
const { findRecords } = require('./lib/records');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const DAY = '2026-12-14';
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const SECOND = Object.assign({}, DEVICE, { ip: '192.168.1.118' });

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/devices.json']);
  const device = h.deviceControl('named-device-records-e2e-');
  const service = await h.startPushport(out, {
    settings: { pageFileFolders: [device.folder] },
    env: { WIRELINK_DEVICES: devicesWithCopy(out, device.folder, SECOND.ip, 'SIM0000118'), ...device.env },
  });
  const opened = [];
  const lines = () => device.logged().split('\n').filter(Boolean);
  // The login handle the device library gave: the first call with a login after the mark.
  const loginAfter = (mark) => {
    for (const line of lines().slice(mark)) {
      const found = / login=(\d+)/.exec(line);
      if (found) { return Number(found[1]); }
    }
    return 0;
  };
  // The logins of the library calls made since the mark.
  const loginsSince = (mark) => lines().slice(mark).map((line) => / login=(\d+)/.exec(line)).filter(Boolean)
    .map((found) => Number(found[1]));
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { callMs: 30000 });
    await openOneWindow(page, VIDEO);
    for (const pathKey of ['PlaybackRecord', 'VideoClips']) {
      assert.strictEqual(await page.call('SetStoragePath', { pathKey, path: path.join(device.folder, pathKey) }), true);
    }
    let mark = lines().length;
    const first = await loginDevice(page, DEVICE);
    const firstLogin = await h.pollUntil(() => loginAfter(mark) || undefined, 'the first login\'s handle');
    mark = lines().length;
    const second = await loginDevice(page, SECOND);
    const secondLogin = await h.pollUntil(() => loginAfter(mark) || undefined, 'the second login\'s handle');
    assert.ok(first !== second && firstLogin !== secondLogin, JSON.stringify({ first, second, firstLogin, secondLogin }));
    const [record] = await findRecords(page, first, DAY + ' 07:00:00', DAY + ' 08:30:00');
    const fileInfo = JSON.stringify(record);
    // Each asks the first device; its library call comes with the first login.
    const wentToTheFirst = async (what, ask) => {
      const from = lines().length;
      const answer = await ask();
      assert.ok(answer > 0, what + ' answered ' + answer);
      await h.pollUntil(() => loginsSince(from).length > 0 || undefined, 'a library call of ' + what);
      await h.sleep(300);
      const logins = [...new Set(loginsSince(from))];
      assert.deepStrictEqual(logins, [firstLogin], what + ': ' + JSON.stringify(lines().slice(from)));
      return answer;
    };
    ok = await h.runChecks([
      ['a download, a clip and a playback asked of the first device go to its login', async () => {
        await wentToTheFirst('DownloadOneVideoFile', () => page.call('DownloadOneVideoFile',
          { deviceID: first, port: 37777, fileInfo, prefix: 'whole', format: 'dav' }));
        await wentToTheFirst('ClipRemoteVideoFiles', () => page.call('ClipRemoteVideoFiles',
          { deviceID: first, port: 37777, fileInfo: JSON.stringify([record]), startTime: DAY + ' 08:01:00', endTime: DAY + ' 08:02:00', prefix: 'clip', format: 'dav' }));
        await wentToTheFirst('PlaybackRemoteRecord', () => page.call('PlaybackRemoteRecord',
          { deviceID: first, port: 37777, fileInfo, locateTime: record.StartTime }));
      }],
      ['"SetDeviceConfig" takes the first device and refuses one never logged in', async () => {
        const config = JSON.stringify({ https: { enable: true, port: 8443 } });
        assert.strictEqual(await page.call('SetDeviceConfig', { deviceID: first, config }), true);
        assert.strictEqual(await page.call('SetDeviceConfig', { deviceID: 0, config }), true, '0: the latest login');
        assert.strictEqual(await page.call('SetDeviceConfig', { deviceID: second + 7, config }), false);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(device.folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
