// Work-suit registration seen from the page: a Node.js `ws` client logs in to a simulated device
// whose work-suit library has room for five pictures, counts a folder of three pictures, registers
// them and, counting again, finds that the device holds them (three places fewer: too few left).
// Then, with a second launcher, a batch of 8,000 small pictures: a second count and an unrelated
// call made while it runs are both answered before the batch's last event reaches the page.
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
  // The folder the launcher's settings let a page use, and one beside it that they do not.
  const allowed = path.join(storage, 'allowed');
  const folder = path.join(allowed, 'vests');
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
  const picture = fs.readFileSync(path.join(folder, 'a.jpg'));
  fs.writeFileSync(path.join(outside, 'a.jpg'), picture);
  // The shipped device with a work-suit library of five places.
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const device = shipped.devices.find((d) => d.address === DEVICE.ip);
  device.workSuitLibrary = { freeCount: 5, freeSize: 64 };
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [device] }));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile }, settings: { pageFileFolders: [allowed] } });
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
        assert.strictEqual(await page.call('GetWorkSuitPicFileNum', { szFilePath: outside }), false, 'outside the page folders');
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: storage }), false, 'a storage folder outside them is refused');
        assert.strictEqual(await page.call('GetWorkSuitPicFileNum', { szFilePath: outside }), false, 'a storage folder does not widen them');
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
  }
  try {
    ok = await longBatch(out, storage, device, picture) && ok;
  } finally {
    fs.rmSync(storage, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

// A batch of 8,000 pictures on a device with room for all (no token: no room query per picture).
async function longBatch(out, storage, device, picture) {
  const count = 8000;
  const folder = path.join(storage, 'many');
  fs.mkdirSync(folder);
  for (let i = 0; i < count; ++i) { fs.writeFileSync(path.join(folder, String(i).padStart(5, '0') + '.jpg'), picture); }
  const roomy = Object.assign({}, device, { workSuitLibrary: { freeCount: 100000, freeSize: 100000 } });
  const devicesFile = path.join(storage, 'roomy.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [roomy] }));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile }, settings: { pageFileFolders: [storage] } });
  const opened = [];
  try {
    return await h.runChecks([
      ['during a batch of 8,000 pictures a second count and another call are answered before its last event', async () => {
        const page = await openPage(service.port, opened);
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.ok(await page.call('LoginDevice', DEVICE) > 0);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: storage }), true);
        assert.strictEqual(await page.call('GetWorkSuitPicFileNum', { szFilePath: folder }), true);
        assert.deepStrictEqual((await page.waitForEvents('WorkSuitRegPicNum', 1))[0], { num: count, status: 0 });
        // How many registrations the page had heard when each reply came, in the order of arrival.
        const heardAtReply = new Map();
        page.socket.on('message', (data) => {
          let message = null;
          try { message = JSON.parse(h.decode(Buffer.from(data))); } catch (error) { message = null; }
          if (message && message.id !== undefined && !heardAtReply.has(message.id)) {
            heardAtReply.set(message.id, page.eventsNamed('WorkSuitInfoRegister').length);
          }
        });
        const config = JSON.stringify({ GroupID: '4', GroupName: 'Coats' });
        assert.strictEqual(await page.call('StartWorkSuitBatchRegister', { JsonConfig: config }), true);
        const secondId = page.nextId;
        const second = page.call('GetWorkSuitPicFileNum', { szFilePath: folder });
        const otherId = page.nextId;
        const other = page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: storage });
        assert.strictEqual(await second, false, 'a count while the batch runs is refused');
        assert.strictEqual(await other, true);
        assert.ok(heardAtReply.get(secondId) < count, 'the count was answered after the batch: ' + heardAtReply.get(secondId));
        assert.ok(heardAtReply.get(otherId) < count, 'the other call was answered after the batch: ' + heardAtReply.get(otherId));
        const registered = await page.waitForEvents('WorkSuitInfoRegister', count, 90000);
        assert.strictEqual(registered.length, count);
        assert.deepStrictEqual([registered[0].FileName, registered[count - 1].FileName], ['00000.jpg', '07999.jpg']);
        assert.ok(registered.every((r) => r.Status === 0), 'every picture registered');
        assert.strictEqual(page.eventsNamed('WorkSuitRegPicNum').length, 1, 'the refused count sent nothing');
        // The batch has ended: a count is taken again.
        assert.strictEqual(await page.call('GetWorkSuitPicFileNum', { szFilePath: folder }), true);
        await page.waitForEvents('WorkSuitRegPicNum', 2);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
