// The device file manager's downloads into a full folder, as a page calls them over the WebSocket:
// "DownloadFile" and "SubcontractDownloadFile" into a page folder, and the three radar maps into the
// user's folder ("ActiveRadarMapCalibration", "ActiveRadarCoordinate",
// "ActiveRadarGarrisonAreasConfig"), all on a small file system with no byte free (a tmpfs mounted by
// the test, which needs root). Each answers its failure; every earlier file stays byte for byte, and
// no new, cut or temporary file is left. With room again, each goes through.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice } = require('./lib/live');
const { MAP_PATH, radarDevice } = require('./lib/radar');
const { mountSmallFolder, unmountSmallFolder, fillSmallFolder, folderContents, FILLER } = require('./lib/small-folder');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const MAPS = ['RadarMap.jpg', 'RadarCoordinateMap.jpg', 'RadarGarrisonMap.jpg'];

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'downloads-full-e2e-'));
  const small = path.join(folder, 'small');
  mountSmallFolder(small, '1m', { cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }) });
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [radarDevice(shipped, DEVICE)] }));
  // The radar maps go to the user's folder: here the small one.
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] },
                                               env: { WIRELINK_DEVICES: devicesFile, USERPROFILE: small } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    let deviceId = 0;
    // Each download: its call, what it answers on failure and on success, and its file.
    const downloads = [
      { name: '"DownloadFile"', file: 'whole.jpg', failure: false, success: true,
        call: (file) => page.call('DownloadFile', { RemotePath: MAP_PATH, LocalPath: path.join(small, file) }) },
      { name: '"SubcontractDownloadFile"', file: 'pieces.jpg', failure: 0, success: 1,
        call: (file) => page.call('SubcontractDownloadFile', { RemotePath: MAP_PATH, LocalPath: path.join(small, file) }) },
      { name: '"ActiveRadarMapCalibration"', file: MAPS[0], failure: false, success: true,
        call: () => page.call('ActiveRadarMapCalibration', { deviceID: deviceId, nodeIndex: 0, path: MAP_PATH, activePixelLine: false }),
        quit: () => page.call('QuitRadarMapCalibration', {}) },
      { name: '"ActiveRadarCoordinate"', file: MAPS[1], failure: false, success: true,
        call: () => page.call('ActiveRadarCoordinate', { nodeIndex: 0, deviceID: deviceId, path: MAP_PATH }),
        quit: () => page.call('QuitRadarCoordinate', {}) },
      { name: '"ActiveRadarGarrisonAreasConfig"', file: MAPS[2], failure: false, success: true,
        call: () => page.call('ActiveRadarGarrisonAreasConfig', { nodeIndex: 0, deviceID: deviceId, path: MAP_PATH }),
        quit: () => page.call('QuitRadarGarrisonAreasConfig', {}) },
    ];
    ok = await h.runChecks([
      ['the page logs in; an earlier file of each name lies in the folder, which is then filled', async () => {
        await openOneWindow(page, VIDEO);
        deviceId = await loginDevice(page);
        for (const download of downloads) {
          fs.writeFileSync(path.join(small, download.file), 'the earlier ' + download.file + '\n');
        }
        fillSmallFolder(small);
      }],
      ['each download answers its failure and leaves the earlier file byte for byte, and no other', async () => {
        const before = folderContents(small);
        for (const download of downloads) {
          assert.strictEqual(await download.call(download.file), download.failure, download.name);
          if (download.quit) { await download.quit(); }
        }
        for (const download of downloads.filter((d) => !d.quit)) {
          assert.strictEqual(await download.call('new-' + download.file), download.failure, download.name + ' to a new name');
        }
        assert.deepStrictEqual(folderContents(small), before, 'no new, cut or temporary file');
        assert.deepStrictEqual(page.eventsNamed('MapImportSize'), [], 'no map was shown');
      }],
      ['with room again each download goes through whole', async () => {
        fs.rmSync(path.join(small, FILLER));
        for (const download of downloads) {
          assert.strictEqual(await download.call(download.file), download.success, download.name);
          if (download.quit) { await download.quit(); }
        }
        const first = fs.readFileSync(path.join(small, downloads[0].file));
        assert.ok(first.length > 4096 && first[0] === 0xff && first[1] === 0xd8, 'the map picture, a JPEG');
        for (const download of downloads) {
          assert.ok(fs.readFileSync(path.join(small, download.file)).equals(first), download.name + ' wrote the same picture');
        }
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    unmountSmallFolder(small);
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
