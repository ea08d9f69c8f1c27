// Automatic point-matching calibration end to end, as a page does it over the WebSocket: a panorama
// channel and a dome channel of the simulated device live in windows 0 and 1, "BeginAutoCalibration"
// turns the dome to each position, writes the two pictures' luma, runs the point-matching program
// (build/out/Pairfinder with its matching library) on them and hands the program's result file to
// the page as "AutoCalibrationData".
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE, loginDevice } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SHIFT = 40;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Pairfinder', 'Pairkernel.so', 'Sdkshelf/Wirelink.so',
                                'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'calibration-points-'));
  const home = path.join(storage, 'home');
  fs.mkdirSync(home, { recursive: true });
  // Channel 0 (the panorama) and channel 1 (the dome) show the same textured scene live, the dome's
  // 40 columns further on.
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const device = shipped.devices.find((d) => d.address === DEVICE.ip);
  device.splice = { channel: 0, liveScene: [{ channel: 0, column: 0 }, { channel: 1, column: SHIFT }] };
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [device] }));
  const service = await h.startPushport(out, { env: { HOME: home, WIRELINK_DEVICES: devicesFile }, settings: { pairkernelTraceFile: path.join(storage, 'trace.txt') } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    ok = await h.runChecks([
      ['the page is set up with four windows and logged in', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        await loginDevice(page);
      }],
      ['"BeginAutoCalibration" brings "AutoCalibrationData" with the program\'s result file', async () => {
        const data = { info: [{ channel: 1, sensor: [[100, 20, 1], [200, 20, 1]] }] };
        assert.strictEqual(await page.call('BeginAutoCalibration', { data }), true);
        const event = await page.until(() => page.eventsNamed('AutoCalibrationData')[0], 60000, '"AutoCalibrationData"');
        const folder = path.join(home, 'autoCalibrate');
        const config = JSON.parse(fs.readFileSync(path.join(folder, 'config.txt'), 'utf8'));
        const params = config.info[0].params;
        assert.strictEqual(params.length, 2, JSON.stringify(config));
        for (const position of params) {
          assert.strictEqual(position.sensorNum, 1);
          assert.strictEqual(position.viewNumber, 2);
          assert.strictEqual(fs.statSync(position.sdPath).size, position.sdWidth * position.sdHeight);
          assert.strictEqual(fs.statSync(position.panoSensorPath).size, position.panoWidth * position.panoHeight);
        }
        // What the page gets is the result file as the program wrote it.
        const result = JSON.parse(fs.readFileSync(path.join(folder, 'result.txt'), 'utf8'));
        assert.deepStrictEqual(event, result);
        assert.strictEqual(event.result, true, JSON.stringify(event).slice(0, 400));
        const positions = event.info[0].autopointPairEx;
        assert.strictEqual(positions.length, 2);
        positions.forEach((position, i) => {
          assert.strictEqual(position.caliSceneID, i);
          assert.ok(position.point.length >= 4, 'pairs at position ' + i + ': ' + position.point.length);
          // The dome sees the scene SHIFT columns further on: a pair's dome point lies that much to the left.
          for (const pair of position.point) {
            const dx = (pair.masterPoint[0] - pair.slavePoint[0]) * params[i].sdWidth / 8192;
            const dy = (pair.masterPoint[1] - pair.slavePoint[1]) * params[i].sdHeight / 8192;
            assert.ok(Math.abs(dx - SHIFT) < 3 && Math.abs(dy) < 3, 'pair ' + JSON.stringify(pair));
          }
        });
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
