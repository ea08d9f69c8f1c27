// Event pictures into a full reception folder, as a page receives them over the WebSocket: the
// reception folder lies on a small file system (a tmpfs mounted by the test, which needs root) with no
// byte free, and then on one whose every inode is used while gigabytes are free (so the folder looks
// roomy to the reception's disk check and only the refused pictures can tell the page). The device's
// face detection, face recognition and speeding vehicle (whose parser saves the scene first and cuts
// from it) still reach the page, each with an empty picture link and no cut-out; "RecordDiskFull"
// names the folder once, and no picture file is left behind.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { facePictures, faceDevicesFile } = require('./lib/events');
const { mountSmallFolder, unmountSmallFolder, fillSmallFolder } = require('./lib/small-folder');

let WebSocket;
let jpeg;
try { WebSocket = require('ws'); jpeg = require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// Takes every free inode of the folder's file system with empty files; its bytes stay free.
function fillInodes(folder) {
  for (let n = 0; ; ++n) {
    try { fs.closeSync(fs.openSync(path.join(folder, 'inode-' + n), 'wx')); } catch (error) { return; }
  }
}

const FULL = [
  { name: 'no byte free', size: '2m', fill: fillSmallFolder },
  { name: 'no inode free', size: '8g', inodes: 32, fill: fillInodes },
];

async function run(out, full) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'events-full-e2e-'));
  const small = path.join(folder, 'small');
  mountSmallFolder(small, full.size, { inodes: full.inodes, cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }) });
  const { files: pictures } = facePictures(jpeg, folder);
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_DEVICES: faceDevicesFile(out, folder, pictures) } });
  const opened = [];
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket, { callMs: 30000 });
    const live = path.join(small, 'live');
    const reception = path.join(live, 'Gate camera_SIM0000108');
    return await h.runChecks([
      [full.name + ': the page starts the reception into the full folder', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        assert.ok(await page.call('StartHttpServer', {}) > 0);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: live }), true);
        fs.mkdirSync(reception, { recursive: true });
        full.fill(small);
        assert.ok(await page.call('LoginDevice', DEVICE) > 0);
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
      }],
      [full.name + ': each event reaches the page with an empty link, and "RecordDiskFull" comes once', async () => {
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
        // The speeding vehicle comes last: every event of the round has been handled.
        const speeding = await page.until(() => page.firstEvent('TrafficOverSpeed'), 10000, '"TrafficOverSpeed"');
        const params = JSON.parse(speeding.params);
        assert.strictEqual(params.url, '', speeding.params);
        assert.deepStrictEqual(Object.keys(params).filter((key) => key.startsWith('url')), ['url'], 'no cut-out: ' + speeding.params);
        assert.strictEqual(params.data.EventID, 7, 'the rest of the event as ever');
        assert.ok(page.firstEvent('TrafficJunction'), 'the junction came before it');
        const fullEvents = page.events.filter((e) => e.event === 'RecordDiskFull');
        assert.strictEqual(fullEvents.length, 1, JSON.stringify(fullEvents));
        assert.strictEqual(fullEvents[0].params.path, reception);
        const left = fs.readdirSync(reception);
        assert.deepStrictEqual(left, [], 'no picture file, empty or cut: ' + left);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    unmountSmallFolder(small);
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  let ok = true;
  for (const full of FULL) {
    ok = (await run(out, full)) && ok;
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
