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

async function openPage(port, opened) {
  const socket = new WebSocket('ws://127.0.0.1:' + port + '/');
  opened.push(socket);
  const replies = new Map();
  const events = [];
  const waiters = [];
  socket.on('message', (data) => {
    let message = null;
    try { message = JSON.parse(h.decode(Buffer.from(data))); } catch (e) { message = null; }
    if (message && message.id !== undefined) { replies.set(message.id, message); }
    if (message && message.event !== undefined) { events.push(message); }
    waiters.splice(0).forEach((w) => w());
  });
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  const waitFor = (test, what, timeoutMs = 10000) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no ' + what)), timeoutMs);
    const check = () => {
      const found = test();
      if (found !== undefined) { clearTimeout(timer); resolve(found); } else { waiters.push(check); }
    };
    check();
  });
  let nextId = 0;
  const call = async (method, params) => {
    const id = ++nextId;
    socket.send(h.encode(JSON.stringify({ method, params, id })), { binary: false });
    const reply = await waitFor(() => replies.get(id), 'reply to ' + method, 20000);
    assert.ok('result' in reply, method + ': ' + JSON.stringify(reply));
    return reply.result;
  };
  const eventsNamed = (name) => events.filter((e) => e.event === name).map((e) => e.params);
  const waitForEvents = (name, count) => waitFor(() => (eventsNamed(name).length >= count ? eventsNamed(name) : undefined), count + ' ' + name);
  return { call, waitForEvents };
}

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
