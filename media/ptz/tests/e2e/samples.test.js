// The sample library seen from the page: a Node.js `ws` client logs in to the simulated device,
// counts a folder of three pictures against the device's room, uploads them one by one and sees the
// device's room shrink by three.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE } = require('../../../../tests/e2e/lib/live');

let WebSocket;
let jpeg;
try { WebSocket = require('ws'); jpeg = require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const openPage = (port, opened) => h.openPageSession(WebSocket, port, opened, { waitMs: 10000, callMs: 20000 });

async function main() {
  const out = h.requireInstall();
  if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Devlink.so'))) { h.skip('the media component or the device client is not built'); }
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'samples-'));
  // The folder the launcher's settings let a page use, and one beside it that they do not.
  const allowed = path.join(storage, 'allowed');
  const folder = path.join(allowed, 'helmets');
  fs.mkdirSync(folder, { recursive: true });
  const outside = path.join(storage, 'elsewhere');
  fs.mkdirSync(outside);
  for (const [name, colour] of [['a.jpg', 0xc02020], ['b.jpg', 0x20c020], ['c.JPG', 0x2020c0], ['notes.txt', 0]]) {
    const width = 32;
    const height = 24;
    const data = Buffer.alloc(width * height * 4);
    for (let i = 0; i < width * height; ++i) { data[i * 4] = colour >> 16; data[i * 4 + 1] = (colour >> 8) & 255; data[i * 4 + 2] = colour & 255; data[i * 4 + 3] = 255; }
    fs.writeFileSync(path.join(folder, name), name.endsWith('.txt') ? 'not a picture' : jpeg.encode({ data, width, height }, 80).data);
  }
  const service = await h.startPushport(out, { settings: { pageFileFolders: [allowed] } });
  const opened = [];
  let ok = false;
  try {
    ok = await h.runChecks([
      ['a page uploads a folder of three pictures to the device, which then holds them', async () => {
        const page = await openPage(service.port, opened);
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        const deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        // Outside the page folders a folder is refused, also once a storage folder holds it.
        assert.strictEqual(await page.call('StatisticsSampleLibrarySpaceInfo', { svrName: 'lib', materialDir: outside }), false);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: storage }), false, 'a storage folder outside the page folders is refused');
        assert.strictEqual(await page.call('StatisticsSampleLibrarySpaceInfo', { svrName: 'lib', materialDir: outside }), false);

        assert.strictEqual(await page.call('StatisticsSampleLibrarySpaceInfo', { svrName: 'lib', materialDir: folder }), true);
        const [before] = await page.waitForEvents('SampleLibSpaceInfo', 1);
        assert.strictEqual(before.errorCode, 0, JSON.stringify(before));
        assert.strictEqual(before.localFileCnt, 3);

        const config = JSON.stringify({ GroupID: '1', GroupName: 'Helmets' });
        assert.strictEqual(await page.call('UploadLibrarySamples', { svrName: 'lib', materialDir: folder, token: 9, config }), true);
        const results = await page.waitForEvents('UploadLibrarySmapleResult', 3);
        assert.deepStrictEqual(results.map((r) => [r.curIndex, r.result, r.state]), [[1, true, false], [2, true, false], [3, true, true]]);
        assert.deepStrictEqual(results.map((r) => path.basename(r.meterialName)), ['a.jpg', 'b.jpg', 'c.JPG']);

        assert.strictEqual(await page.call('StatisticaSampleLibrarySpaceInfo', { svrName: 'lib', materialDir: folder }), true);
        const after = (await page.waitForEvents('SampleLibSpaceInfo', 2))[1];
        assert.strictEqual(after.devFileFree, before.devFileFree - 3, 'the device holds three more samples: ' + JSON.stringify([before, after]));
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
