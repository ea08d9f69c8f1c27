// Splicing of a two-sensor camera end to end, as a page does it over the WebSocket: the simulated
// camera takes one picture per sensor (two overlapping views of one scene), "StartVideoConcat"
// blends them through the blending library into ISP_dev_auto_out.bmp and the four maps of the work
// folder and tells the page with "eventname"; "UpLoadSpliceFile" sends the four maps, which the
// camera keeps, and a download from the camera gives them back byte for byte.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE, loginDevice } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SENSOR = { width: 600, height: 240, overlap: 200 };
const SPLICE_CAMERA = Object.assign({}, DEVICE, { ip: '192.168.1.120' });
const MAPS = ['MapLeft', 'MapRight', 'MapInfoLeft', 'MapInfoRight'];

// The simulated camera's scene value at (x, y) (sdkshelf/wirelink/SpliceSensors.cpp).
function sceneValue(x, y) {
  const lattice = (i, j) => {
    let value = (Math.imul(i, 73856093) ^ Math.imul(j, 19349663)) >>> 0;
    value = (value ^ (value >>> 13)) >>> 0;
    value = Math.imul(value, 0x5bd1e995) >>> 0;
    value = (value ^ (value >>> 15)) >>> 0;
    return (value % 200) + 28;
  };
  const i = Math.floor(x / 8);
  const j = Math.floor(y / 8);
  const fx = (x % 8) / 8;
  const fy = (y % 8) / 8;
  const top = lattice(i, j) * (1 - fx) + lattice(i + 1, j) * fx;
  const bottom = lattice(i, j + 1) * (1 - fx) + lattice(i + 1, j + 1) * fx;
  return Math.floor(top * (1 - fy) + bottom * fy + 0.5);
}

// The green value in row `y` from the top of a 24-bit bottom-up BMP.
function greenOf(bmp, x, y) {
  const offset = bmp.readUInt32LE(10);
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  const rowBytes = Math.floor((width * 3 + 3) / 4) * 4;
  return bmp[offset + rowBytes * (height - 1 - y) + x * 3 + 1];
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Eyeweld.so', 'Sdkshelf/Wirelink.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'calibration-splice-'));
  // The launcher's own home: the splice's work folder is its "dat" folder, which the page's
  // installer would have made.
  const home = path.join(storage, 'home');
  const work = path.join(home, 'dat');
  fs.mkdirSync(work, { recursive: true });
  // The shipped two-sensor camera, as it is.
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const camera = shipped.devices.find((d) => d.address === SPLICE_CAMERA.ip);
  assert.deepStrictEqual(camera && camera.splice, Object.assign({ channel: 0 }, SENSOR), 'the shipped splice camera');
  const service = await h.startPushport(out, { env: { HOME: home }, settings: { pageFileFolders: [storage] } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    let pictureServer = 0;
    let event = null;
    ok = await h.runChecks([
      ['the page is set up and logged in to the two-sensor camera', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        await page.call('NoticeInitializedSignal', {});
        pictureServer = await page.call('StartHttpServer', {});
        assert.ok(pictureServer > 0, 'StartHttpServer answered ' + pictureServer);
        await loginDevice(page, SPLICE_CAMERA);
      }],
      ['"StartVideoConcat" brings "eventname" with a JSON text of the four map URLs', async () => {
        assert.strictEqual(await page.call('StartVideoConcat', { nChannel: 0 }), true);
        const text = await page.until(() => page.eventsNamed('eventname')[0], 20000, '"eventname"');
        assert.strictEqual(typeof text, 'string', 'params are a JSON text');
        event = JSON.parse(text).param;
        for (const stem of MAPS) {
          const name = stem + '-2688x1520';
          const url = event[stem];
          const prefix = 'http://127.0.0.1:' + pictureServer + '/';
          assert.ok(url.startsWith(prefix), stem + ': ' + url);
          // The URL names the file the splice wrote, by its whole local path.
          assert.strictEqual(decodeURIComponent(url.slice(prefix.length)), path.join(work, name));
          assert.ok(fs.statSync(path.join(work, name)).size > 0, name + ' written');
          // The picture server serves the map from the work folder, its bytes as they are.
          const reply = await h.httpRequest(pictureServer, { path: url.slice(prefix.length - 1) });
          assert.strictEqual(reply.status, 200, stem + ' from ' + url);
          assert.strictEqual(reply.headers['content-type'], 'application/octet-stream');
          assert.ok(reply.body.equals(fs.readFileSync(path.join(work, name))), stem + ' byte for byte');
        }
        assert.strictEqual(event.MC_STITCH_MOD, 1);
        assert.strictEqual(event.Rect_width, 2 * SENSOR.width - SENSOR.overlap);
      }],
      ['ISP_dev_auto_out.bmp shows the whole scene without a seam', async () => {
        const bmp = fs.readFileSync(path.join(work, 'ISP_dev_auto_out.bmp'));
        const width = 2 * SENSOR.width - SENSOR.overlap;
        assert.strictEqual(bmp.toString('latin1', 0, 2), 'BM');
        assert.strictEqual(bmp.readInt32LE(18), width);
        assert.strictEqual(bmp.readInt32LE(22), SENSOR.height);
        // Band by band across the picture (the overlap included) the scene's own values.
        let worst = 0;
        const bands = [];
        for (let band = 0; band < width / 50; ++band) {
          let sum = 0;
          let count = 0;
          for (let y = 0; y < SENSOR.height; y += 3) {
            for (let x = band * 50; x < Math.min(width, band * 50 + 50); x += 3) {
              sum += Math.abs(greenOf(bmp, x, y) - sceneValue(x, y));
              ++count;
            }
          }
          worst = Math.max(worst, sum / count);
          bands.push(sum / count);
        }
        // The colour pictures' way through JPEG and I420 costs a few levels everywhere; a step
        // where the views meet would cost tens in the bands of the overlap.
        const shown = bands.map((b) => b.toFixed(1)).join(' ');
        assert.ok(worst < 8, 'the worst band differs by ' + worst.toFixed(2) + ': ' + shown);
        const overlap = bands.slice((SENSOR.width - SENSOR.overlap) / 50, SENSOR.width / 50);
        const outside = bands.filter((b, i) => i < (SENSOR.width - SENSOR.overlap) / 50 || i >= SENSOR.width / 50);
        const mean = (list) => list.reduce((a, b) => a + b, 0) / list.length;
        assert.ok(mean(overlap) < mean(outside) + 1.5, 'the overlap stands out: ' + shown);
      }],
      ['"UpLoadSpliceFile" leaves the four maps on the camera, byte for byte', async () => {
        assert.strictEqual(await page.call('UpLoadSpliceFile', { nChannel: 0 }), true);
        for (let i = 0; i < MAPS.length; ++i) {
          const local = path.join(storage, 'kept-' + i);
          assert.strictEqual(await page.call('SubcontractDownloadFile', { RemotePath: '/SpliceFile_0_' + i, LocalPath: local }), 1,
                             'the camera keeps map ' + i);
          assert.ok(fs.readFileSync(local).equals(fs.readFileSync(path.join(work, MAPS[i] + '-2688x1520'))), MAPS[i]);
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
