// Linkage calibration end to end, as a page does it over the WebSocket: the page sets the product
// model "QX7R" before "NoticeInitializedSignal", logs in and shows the two calibration views;
// "BeginAutoCalibration" shows a fixed channel in view 0 and the dome in view 1, turns the dome to
// each position and lets the master-slave library (build/out/Lockstep.so) pair the two live
// pictures, which come to the page as "AutoCalibrationData". A later model and its
// "NoticeInitializedSignal" give the method back to the point-matching program.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE, loginDevice } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SHIFT = 40;          // the dome sees the scene this many stream columns further on
const SCENE_CHANNEL = 1;   // the fixed (master) channel; the dome is channel 0
const TREE_WARNING = /more than one tree/;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Lockstep.so', 'Pairfinder', 'Pairkernel.so',
                                'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'calibration-linkage-'));
  const home = path.join(storage, 'home');
  fs.mkdirSync(home, { recursive: true });
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const device = shipped.devices.find((d) => d.address === DEVICE.ip);
  device.splice = { channel: 0, liveScene: [{ channel: SCENE_CHANNEL, column: 0 }, { channel: 0, column: SHIFT }] };
  // No channel is flipped, mirrored or turned: every point comes on the 0..8192 grid.
  device.config.VideoImageControl = [0, 1, 2, 3].map(() => ({ Flip: false, Mirror: false, Rotate90: 0 }));
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [device] }));
  // What the launcher and the programs it starts write to the error stream, for the tree warning.
  let launcherErrors = '';
  const write = process.stderr.write.bind(process.stderr);
  process.stderr.write = (chunk, ...rest) => { launcherErrors += chunk.toString(); return write(chunk, ...rest); };
  const service = await h.startPushport(out, { env: { HOME: home, WIRELINK_DEVICES: devicesFile } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    const begin = async (data) => {
      const before = page.eventsNamed('AutoCalibrationData').length;
      assert.strictEqual(await page.call('BeginAutoCalibration', { data }), true);
      // A hang guard: the matching library's run is long in the sanitized debug build.
      const event = await page.until(() => page.eventsNamed('AutoCalibrationData')[before], 60000 * h.SLOWDOWN, '"AutoCalibrationData"');
      return { event };
    };
    ok = await h.runChecks([
      ['the page sets the model before its initialised signal, logs in and shows the two views', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        assert.strictEqual(await page.call('SetProductModel', { model: 'QX7R' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        await loginDevice(page);
        // The views are empty: the run opens the dome's player before the scene's, so the players'
        // IDs are in the other order than the windows (the run must go by the windows).
        assert.strictEqual(await page.call('EnableManualCalibration', { enable: true }), true);
      }],
      ['"BeginAutoCalibration" pairs the two live pictures through the master-slave library', async () => {
        const { event } = await begin({ info: [{ channel: SCENE_CHANNEL, sensor: [[100, 20, 1], [200, 20, 1]] }] });
        const text = JSON.stringify(event).slice(0, 600);
        // A position whose pictures did not come makes the run's result false.
        assert.strictEqual(event.result, true, text);
        const scene = event.info[0];
        assert.deepStrictEqual(scene.pointPairEx, [{ caliSceneID: 0 }, { caliSceneID: 1 }], text);
        assert.strictEqual(scene.autopointPairEx.length, 2, text);
        scene.autopointPairEx.forEach((position, j) => {
          assert.ok(position && position.point.length >= 4 && position.point.length <= 21, 'pairs at position ' + j + ': ' + text);
          // The dome's picture is the master's moved SHIFT stream columns on (352 columns, grid 8192).
          for (const pair of position.point) {
            const dx = (pair.masterPoint[0] - pair.slavePoint[0]) * 352 / 8192;
            const dy = (pair.masterPoint[1] - pair.slavePoint[1]) * 288 / 8192;
            assert.ok(Math.abs(dx - SHIFT) < 3 && Math.abs(dy) < 3, 'pair ' + JSON.stringify(pair));
          }
        });
        // The point-matching road did not run.
        assert.ok(!fs.existsSync(path.join(home, 'autoCalibrate', 'config.txt')));
      }],
      ['another model and the next initialised signal give the method back to point matching', async () => {
        assert.strictEqual(await page.call('SetProductModel', { model: 'PX2' }), true);
        await page.call('NoticeInitializedSignal', {});
        const { event } = await begin({ info: [{ channel: 1, sensor: [[100, 20, 1], [200, 20, 1]] }] });
        const folder = path.join(home, 'autoCalibrate');
        assert.ok(fs.existsSync(path.join(folder, 'config.txt')), 'the point-matching program was given no request');
        assert.deepStrictEqual(event, JSON.parse(fs.readFileSync(path.join(folder, 'result.txt'), 'utf8')));
        assert.ok(!('pointPairEx' in (event.info || [{}])[0]), JSON.stringify(event).slice(0, 300));
        assert.ok(!TREE_WARNING.test(launcherErrors), 'the matching warned: ' + (TREE_WARNING.exec(launcherErrors) || [''])[0]);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    process.stderr.write = write;
    fs.rmSync(storage, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
