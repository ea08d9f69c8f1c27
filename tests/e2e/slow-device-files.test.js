// A slow device holds only the file call that asked it. With every network call of the radar slowed
// to 2 s by the device library's control line:
// - "DownloadFile", "SubcontractDownloadFile" and the three radar maps ("ActiveRadarMapCalibration",
//   "ActiveRadarCoordinate", "ActiveRadarGarrisonAreasConfig") answer their usual result after about 2 s
//   for each file-manager call they make, while another page's "GetVersion", sent 100 ms into it,
//   answers at once; the file is the device's, whole;
// - "LogoutDevice" while a download waits answers it its failure, and neither the file nor a
//   temporary is left; no call is made on the ended login;
// - the page's close while a download waits: nobody is answered, another page is not held, and no
//   file is left.
// The harness fails the test on a network call made on the component thread.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice } = require('./lib/live');
const { MAP_PATH, radarDevice } = require('./lib/radar');
const slow = require('./lib/slow-device');

const { whileTheOtherAsks, heldOnlyItself } = slow;

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SLOW_MS = 2000;
const AT_ONCE_MS = 100 * h.SLOWDOWN;
const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const FILE_CALL = /^WIRELINK_TransmitInfoForWeb(Ex)? .*FileManager\./;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const device = h.deviceControl('slow-device-files-e2e-');
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const devicesFile = path.join(device.folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [radarDevice(shipped, DEVICE)] }));
  const files = path.join(device.folder, 'files');
  fs.mkdirSync(files);
  const user = path.join(device.folder, 'user');
  fs.mkdirSync(user);
  const service = await h.startPushport(out, {
    settings: { pageFileFolders: [files] },
    env: { WIRELINK_DEVICES: devicesFile, USERPROFILE: user, ...device.env },
  });
  const opened = [];
  const openPage = () => h.openPageSession(WebSocket, service.port, opened, { waitMs: 20000, callMs: 60000 });
  const logLines = () => slow.logLines(device);
  const fileCallsSince = (mark) => logLines().slice(mark).filter((line) => FILE_CALL.test(line)).length;
  const names = () => fs.readdirSync(files).sort();
  let ok = false;
  try {
    const page = await openPage();
    const other = await openPage();
    await openOneWindow(page, VIDEO);
    let deviceId = await loginDevice(page);
    // The device's map as it comes unslowed: what every slowed download must bring whole.
    const reference = path.join(files, 'reference.jpg');
    assert.strictEqual(await page.call('DownloadFile', { RemotePath: MAP_PATH, LocalPath: reference }), true);
    const map = fs.readFileSync(reference);
    fs.rmSync(reference);
    await slow.slowDown(device, DEVICE.ip, SLOW_MS);

    const downloads = [
      { method: 'DownloadFile', success: true, failure: false },
      { method: 'SubcontractDownloadFile', success: 1, failure: 0 },
    ];
    ok = await h.runChecks([
      ['each download answers its usual result after its slowed calls; another page is not held', async () => {
        for (const download of downloads) {
          const local = path.join(files, download.method + '.jpg');
          const mark = logLines().length;
          const timed = await whileTheOtherAsks(page, other, download.method, { RemotePath: MAP_PATH, LocalPath: local });
          assert.strictEqual(timed.result, download.success, download.method);
          const calls = fileCallsSince(mark);
          assert.ok(calls >= 1, download.method + ' made no file-manager call');
          heldOnlyItself(timed, calls, SLOW_MS, download.method);
          assert.ok(fs.readFileSync(local).equals(map), download.method + ' brought the map whole');
          fs.rmSync(local);
        }
        assert.deepStrictEqual(names(), [], 'no temporary left');
      }],
      ['each radar map shows after its slowed download and queries; another page is not held', async () => {
        const maps = [
          { method: 'ActiveRadarMapCalibration', file: 'RadarMap.jpg', quit: 'QuitRadarMapCalibration',
            params: { deviceID: deviceId, nodeIndex: 0, path: MAP_PATH, activePixelLine: false } },
          { method: 'ActiveRadarCoordinate', file: 'RadarCoordinateMap.jpg', quit: 'QuitRadarCoordinate',
            params: { nodeIndex: 0, deviceID: deviceId, path: MAP_PATH } },
          { method: 'ActiveRadarGarrisonAreasConfig', file: 'RadarGarrisonMap.jpg', quit: 'QuitRadarGarrisonAreasConfig',
            params: { nodeIndex: 0, deviceID: deviceId, path: MAP_PATH } },
        ];
        for (const shown of maps) {
          const mark = logLines().length;
          const sizes = page.eventsNamed('MapImportSize').length;
          const timed = await whileTheOtherAsks(page, other, shown.method, shown.params);
          assert.strictEqual(timed.result, true, shown.method);
          heldOnlyItself(timed, fileCallsSince(mark), SLOW_MS, shown.method);
          assert.ok(fs.readFileSync(path.join(user, shown.file)).equals(map), shown.method + ': the map in the user\'s folder');
          if (shown.method === 'ActiveRadarMapCalibration') {
            assert.ok(page.eventsNamed('MapImportSize').length > sizes, 'its size was told');
          }
          assert.strictEqual(await page.call(shown.quit, {}), true);
        }
      }],
      ['"LogoutDevice" while a download waits answers its failure and leaves no file', async () => {
        for (const download of downloads) {
          const local = path.join(files, 'ended-' + download.method + '.jpg');
          const answer = page.call(download.method, { RemotePath: MAP_PATH, LocalPath: local });
          await h.sleep(300);
          const mark = logLines().length;
          assert.strictEqual(await page.call('LogoutDevice', { deviceID: deviceId }), true);
          assert.strictEqual(await answer, download.failure, download.method);
          await h.sleep(SLOW_MS);
          assert.deepStrictEqual(names(), [], download.method + ': no file of the name, no temporary');
          const lines = logLines().slice(mark);
          const logout = lines.findIndex((line) => line.startsWith('WIRELINK_Logout'));
          assert.ok(logout >= 0, 'the logout reached the device: ' + JSON.stringify(lines));
          assert.ok(!lines.slice(logout + 1).some((line) => FILE_CALL.test(line)),
                    'a file call after the logout: ' + JSON.stringify(lines));
          deviceId = await loginDevice(page);
        }
      }],
      ['the page\'s close while a download waits: nobody is answered, another page is not held, no file is left', async () => {
        const closing = await openPage();
        await openOneWindow(closing, VIDEO);
        await loginDevice(closing);
        const local = path.join(files, 'closed.jpg');
        await slow.closedWhileItWaits(closing, other, 'SubcontractDownloadFile', { RemotePath: MAP_PATH, LocalPath: local },
                                      AT_ONCE_MS);
        await h.sleep(3 * SLOW_MS);
        assert.deepStrictEqual(names(), [], 'no file of the name, no temporary');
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
