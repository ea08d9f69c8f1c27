// Event pictures into a full reception folder, as a page receives them over the WebSocket: the
// reception folder lies on a small file system with no byte free (a tmpfs mounted by the test, which
// needs root). The device's face detection and face recognition still reach the page, each with an
// empty picture link; "RecordDiskFull" names the folder once, and no picture file is left behind.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { facePictures, faceDevicesFile } = require('./lib/events');

let WebSocket;
let jpeg;
try { WebSocket = require('ws'); jpeg = require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }
if (typeof process.getuid !== 'function' || process.getuid() !== 0) { h.skip('mounting a small file system needs root'); }

// Takes every free byte of the folder's file system with one file.
function fill(folder) {
  const descriptor = fs.openSync(path.join(folder, 'filler'), 'a');
  const block = Buffer.alloc(4096, 0x66);
  try {
    for (;;) { fs.writeSync(descriptor, block); }
  } catch (error) {
    for (;;) {
      try { fs.writeSync(descriptor, block, 0, 1); } catch (last) { break; }
    }
  }
  fs.closeSync(descriptor);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'events-full-e2e-'));
  const small = path.join(folder, 'small');
  fs.mkdirSync(small);
  try {
    childProcess.execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=2m', 'tmpfs', small], { stdio: 'pipe' });
  } catch (error) {
    fs.rmSync(folder, { recursive: true, force: true });
    h.skip('a tmpfs cannot be mounted here: ' + String(error.stderr || error.message).trim());
  }
  const { files: pictures } = facePictures(jpeg, folder);
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_DEVICES: faceDevicesFile(out, folder, pictures) } });
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket, { callMs: 30000 });
    const live = path.join(small, 'live');
    const reception = path.join(live, 'Gate camera_SIM0000108');
    ok = await h.runChecks([
      ['the page starts the reception into a folder with no byte free', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        assert.ok(await page.call('StartHttpServer', {}) > 0);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: live }), true);
        fs.mkdirSync(reception, { recursive: true });
        fill(small);
        assert.ok(await page.call('LoginDevice', DEVICE) > 0);
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
      }],
      ['each face event reaches the page with an empty link, and "RecordDiskFull" comes once', async () => {
        await page.until(() => page.firstEvent('FRPictureUrl'), 10000, '"FRPictureUrl"');
        const faces = page.events.filter((e) => e.event === 'FDPictureUrl');
        assert.strictEqual(faces.length, 2, 'the detection and the recognition\'s face');
        for (const face of faces) {
          const info = JSON.parse(face.params.info);
          assert.strictEqual(info.url, '', face.params.info);
        }
        assert.strictEqual(JSON.parse(faces[0].params.info).Age, '34', 'the rest of the event as ever');
        const match = JSON.parse(page.firstEvent('FRPictureUrl').params.info);
        assert.strictEqual(match.url, '');
        assert.strictEqual(match.Candidate[0].Name, 'Ann Lee');
        // The junction after the faces: every event of the round has been handled.
        await page.until(() => page.firstEvent('TrafficJunction'), 10000, '"TrafficJunction"');
        const full = page.events.filter((e) => e.event === 'RecordDiskFull');
        assert.strictEqual(full.length, 1, JSON.stringify(full));
        assert.strictEqual(full[0].params.path, reception);
        const left = fs.readdirSync(reception);
        assert.deepStrictEqual(left, [], 'no picture file, empty or cut: ' + left);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    try { childProcess.execFileSync('umount', ['-l', small], { stdio: 'pipe' }); } catch (error) { /* already gone */ }
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
