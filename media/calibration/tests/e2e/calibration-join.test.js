// Panorama joining end to end, as a page does it over the WebSocket: the simulated camera takes a
// picture per sensor, "StartVideoJoin" downloads them, hands them to the panorama program
// (build/out/Stitchery with its stitching library) and tells the page with "JpegVideoJoinInfo" where
// the panorama, its project and its configuration are; "UpLoadSpliceFile" {"channel"} then sends
// the configuration and the project, which the camera keeps. A panorama program that another
// launcher runs (a program of the same name, started with named objects of its own) goes on with its
// job while this launcher runs its own.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE, loginDevice } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SENSORS = 3;
const CAMERA = { channel: 0, width: 320, height: 180, overlap: 120, sensors: SENSORS };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Stitchery', 'Seamweave.so', 'Sdkshelf/Wirelink.so', 'Panekit.so']);
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'calibration-join-'));
  const home = path.join(storage, 'home');
  fs.mkdirSync(home, { recursive: true });
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const device = shipped.devices.find((d) => d.address === DEVICE.ip);
  device.splice = CAMERA;
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [device] }));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile, HOME: home }, settings: { pageFileFolders: [storage] } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    let joined = null;
    ok = await h.runChecks([
      ['the page is set up, logged in and tells the lens of the panorama camera', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        await page.call('NoticeInitializedSignal', {});
        await loginDevice(page);
        const lens = { totalSensorNum: SENSORS, imageNums: SENSORS, targetWidth: 1920, targetHeight: 360,
                       lensInfo: { focus: 4.0, yawAngle: 60.0, pitchAngle: 0.0, rotate: 0, type: 1, distortion: [0.1, 0.01] } };
        assert.strictEqual(await page.call('SetLensInfo', { leninfo: JSON.stringify(lens) }), true);
      }],
      ['"StartVideoJoin" brings "JpegVideoJoinInfo" true with the paths of the files the program wrote', async () => {
        assert.strictEqual(await page.call('StartVideoJoin', { channel: 0 }), true);
        joined = await page.until(() => page.eventsNamed('JpegVideoJoinInfo')[0], 30000, '"JpegVideoJoinInfo"');
        assert.strictEqual(joined.result, true, JSON.stringify(joined));
        const folder = path.join(home, 'dat') + '/';
        assert.strictEqual(joined.pano, folder + 'Zor_Pano.pto');
        assert.strictEqual(joined.dist, folder + 'Zor_Pano_Config.dat');
        assert.strictEqual(joined.pic, folder + 'pano.bmp');
        for (const file of [joined.pano, joined.dist, joined.pic]) {
          assert.ok(fs.statSync(file).size > 0, file);
        }
        // The panorama holds every sensor's picture side by side.
        const bmp = fs.readFileSync(joined.pic);
        assert.strictEqual(bmp.toString('latin1', 0, 2), 'BM');
        assert.strictEqual(bmp.readInt32LE(18), SENSORS * CAMERA.width);
        assert.strictEqual(Math.abs(bmp.readInt32LE(22)), CAMERA.height);
        const project = fs.readFileSync(joined.pano, 'utf8');
        assert.strictEqual(project.split('\n').filter((line) => line.startsWith('i ')).length, SENSORS, project);
        // Each downloaded picture is what the camera took.
        for (let i = 0; i < SENSORS; ++i) {
          assert.ok(fs.statSync(path.join(home, 'camera_' + i + '.jpg')).size > 0, 'camera_' + i + '.jpg');
        }
      }],
      ['another launcher\'s panorama program of the same name runs on while this launcher joins', async () => {
        // As another launcher's job looks from here: a running program whose file name is "Stitchery".
        const otherFolder = path.join(storage, 'other-launcher');
        fs.mkdirSync(otherFolder);
        const otherObjects = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-e2e-'));
        const otherProgram = path.join(otherFolder, 'Stitchery');
        fs.copyFileSync(childProcess.execFileSync('sh', ['-c', 'command -v sleep']).toString().trim(), otherProgram);
        fs.chmodSync(otherProgram, 0o755);
        const other = childProcess.spawn(otherProgram, ['60'], { env: Object.assign({}, process.env, { PP_NAMED_OBJECTS_DIR: otherObjects }),
                                                                stdio: 'ignore' });
        let otherEnded = false;
        other.once('exit', () => { otherEnded = true; });
        try {
          await h.sleep(200);
          const before = page.eventsNamed('JpegVideoJoinInfo').length;
          assert.strictEqual(await page.call('StartVideoJoin', { channel: 0 }), true);
          const again = await page.until(() => page.eventsNamed('JpegVideoJoinInfo')[before], 30000, 'the second "JpegVideoJoinInfo"');
          assert.strictEqual(again.result, true, JSON.stringify(again));
          await h.sleep(200);
          assert.ok(!otherEnded, 'the other launcher\'s program was ended');
        } finally {
          other.kill('SIGKILL');
          fs.rmSync(otherObjects, { recursive: true, force: true });
        }
      }],
      ['"UpLoadSpliceFile" {"channel"} leaves the configuration, then the project, on the camera', async () => {
        assert.strictEqual(await page.call('UpLoadSpliceFile', { channel: 0 }), true);
        const sent = [joined.dist, joined.pano];
        for (let i = 0; i < sent.length; ++i) {
          const local = path.join(storage, 'kept-' + i);
          assert.strictEqual(await page.call('SubcontractDownloadFile', { RemotePath: '/SpliceFile_0_' + i, LocalPath: local }), 1);
          assert.ok(fs.readFileSync(local).equals(fs.readFileSync(sent[i])), sent[i]);
        }
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(storage, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
