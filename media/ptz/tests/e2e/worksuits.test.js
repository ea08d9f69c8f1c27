// Work-suit registration seen from the page: a Node.js `ws` client logs in to a simulated device
// whose work-suit library has room for five pictures, counts a folder of three pictures, registers
// them and, counting again, finds that the device holds them (three places fewer: too few left).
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
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'worksuits-'));
  const folder = path.join(storage, 'vests');
  fs.mkdirSync(folder);
  for (const [name, colour] of [['a.jpg', 0xc02020], ['b.jpg', 0x20c020], ['c.JPG', 0x2020c0], ['notes.txt', 0]]) {
    const width = 32;
    const height = 24;
    const data = Buffer.alloc(width * height * 4);
    for (let i = 0; i < width * height; ++i) { data[i * 4] = colour >> 16; data[i * 4 + 1] = (colour >> 8) & 255; data[i * 4 + 2] = colour & 255; data[i * 4 + 3] = 255; }
    fs.writeFileSync(path.join(folder, name), name.endsWith('.txt') ? 'not a picture' : jpeg.encode({ data, width, height }, 80).data);
  }
  // The shipped device with a work-suit library of five places.
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const device = shipped.devices.find((d) => d.address === DEVICE.ip);
  device.workSuitLibrary = { freeCount: 5, freeSize: 64 };
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [device] }));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile } });
  const opened = [];
  let ok = false;
  try {
    ok = await h.runChecks([
      ['a page counts a folder of three pictures and registers them; the device holds them', async () => {
        const page = await openPage(service.port, opened);
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        const deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        assert.strictEqual(await page.call('GetWorkSuitPicFileNum', { szFilePath: folder }), false, 'outside the storage folders');
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: storage }), true);
        assert.strictEqual(await page.call('SetWorkSuitDBToken', { nToken: 0 }), false);
        assert.strictEqual(await page.call('SetWorkSuitDBToken', { nToken: 6 }), true);

        assert.strictEqual(await page.call('GetWorkSuitPicFileNum', { szFilePath: folder }), true);
        const [counted] = await page.waitForEvents('WorkSuitRegPicNum', 1);
        assert.deepStrictEqual(counted, { num: 3, status: 0 });
        const config = JSON.stringify({ GroupID: '2', GroupName: 'Vests' });
        assert.strictEqual(await page.call('StartWorkSuitBatchRegister', { JsonConfig: config }), true);
        const registered = await page.waitForEvents('WorkSuitInfoRegister', 3);
        assert.deepStrictEqual(registered.map((r) => [r.FileName, r.Status]), [['a.jpg', 0], ['b.jpg', 0], ['c.JPG', 0]]);

        assert.strictEqual(await page.call('GetWorkSuitPicFileNum', { szFilePath: folder }), true);
        const again = (await page.waitForEvents('WorkSuitRegPicNum', 2))[1];
        assert.deepStrictEqual(again, { num: 3, status: 1 }, 'two places left on the device');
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
