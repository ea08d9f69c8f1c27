// Local files of a live window, as a page makes them over the WebSocket: a single snapshot and a
// local recording of a simulated device's live video, written under the names the customer facts
// make, and decodable (the snapshot as JPEG, the recording's first frame as the device's picture);
// then the recording's watermark check, the folder's listing and the recording's conversion; last, a
// hang-up (SIGHUP) during a recording stops the launcher as SIGTERM does, the recording finalised.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openWindows } = require('./lib/live');

let WebSocket;
let jpeg;
let streamformat;
try {
  WebSocket = require('ws');
  jpeg = require('jpeg-js');
  streamformat = require('./lib/streamformat');
} catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }
const { HEADER_SIZE, framesOf } = streamformat;

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 15000 });

function filesOf(folder) {
  return fs.existsSync(folder) ? fs.readdirSync(folder) : [];
}

// Whether the file holds a whole first frame (the recorder writes its file as frames come).
function holdsFrames(file, count) {
  try { return framesOf(fs.readFileSync(file)).length >= count; } catch (error) { return false; }
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'recording-e2e-'));
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] } });
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    const address = DEVICE.ip;
    const records = path.join(folder, 'records');
    // Starts the window's recording and waits until its new file in `records` holds a frame.
    const startRecording = async () => {
      const before = filesOf(records);
      assert.strictEqual(await page.call('ControlRecordingVideo', { format: 0, enable: true }), true);
      // Two whole frames: the watermark check below alters the second (a loaded machine may
      // otherwise stop a recording after its first).
      await h.pollUntil(() => filesOf(records).some((name) => !before.includes(name) && holdsFrames(path.join(records, name), 2)),
                        'two whole frames in the recording');
    };
    ok = await h.runChecks([
      ['a live window of a logged-in device plays', async () => {
        await openWindows(page, { left: 0, top: 0, width: 640, height: 480 }, 4);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: path.join(folder, 'snaps') }), true);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveRecord', path: path.join(folder, 'records') }), true);
        const deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 0, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
        assert.ok(player > 0, 'ConnectRealVideo answered ' + player);
        await page.until(() => page.events.find((e) => e.event === 'RealTimeVideoStateChanged' && e.params.state === 1), 10000, 'the first picture');
        // The snapshot engine counts a player as playing from its status relay on.
        await h.sleep(300);
      }],
      ['a snapshot of the window is a JPEG picture under the channel name', async () => {
        assert.strictEqual(await page.call('CrabOnePicture', { format: 1, open: false }), true);
        const name = await page.until(() => filesOf(path.join(folder, 'snaps'))[0], 5000, 'the snapshot file');
        assert.match(name, new RegExp('^' + address.replace(/\./g, '\\.') + '-channel1-\\d{8}-\\d{6}\\.jpg$'));
        // The file shows up as it is being written: wait until it holds a whole picture.
        const decoded = () => { try { return jpeg.decode(fs.readFileSync(path.join(folder, 'snaps', name))); } catch (error) { return undefined; } };
        const picture = await page.until(decoded, 5000, 'a whole JPEG in the snapshot file');
        assert.ok(picture.width > 0 && picture.height > 0, 'decoded ' + picture.width + ' x ' + picture.height);
        await page.until(() => page.events.find((e) => e.event === 'CrabPicture'), 5000, 'the page to hear "CrabPicture"');
      }],
      ['a local recording of the window is a dav file whose frames decode', async () => {
        await startRecording();
        assert.strictEqual(await page.call('ControlRecordingVideo', { format: 0, enable: false }), true);
        const names = filesOf(path.join(folder, 'records'));
        assert.strictEqual(names.length, 1, 'files: ' + names);
        assert.match(names[0], new RegExp('^' + address.replace(/\./g, '\\.') + '-channel1-\\d{8}-\\d{6}\\.dav$'));
        const bytes = fs.readFileSync(path.join(folder, 'records', names[0]));
        assert.ok(bytes.length > 56, 'recorded ' + bytes.length + ' bytes');
        const picture = framesOf(bytes)[0].picture;
        assert.ok(picture.width > 0 && picture.height > 0, 'the first frame decoded');
        assert.strictEqual(await page.call('ControlRecordingVideo', { format: 2, enable: true }), false);
      }],
      ['the recording passes the watermark check, and a copy with an altered picture does not', async () => {
        if (!fs.existsSync(path.join(out, 'Reelguard.so'))) { return; }
        const recorded = path.join(records, filesOf(records).find((name) => name.endsWith('.dav')));
        const bytes = fs.readFileSync(recorded);
        const altered = Buffer.from(bytes);
        const second = HEADER_SIZE + bytes.readUInt32LE(12); // where the second frame starts
        altered[second + HEADER_SIZE + 200] ^= 0x10;
        fs.writeFileSync(path.join(folder, 'altered.dav'), altered);
        for (const [file, expected] of [[recorded, [1]], [path.join(folder, 'altered.dav'), [1, 3]]]) {
          const from = page.events.length;
          // The last check ends with its last "WaterMarkPos" and then closes its port: until it has,
          // a new one is refused, so the page asks again.
          const startBy = Date.now() + 5000 * h.SLOWDOWN;
          while (!(await page.call('StartVerifyWatermark', { fullPath: file }))) {
            assert.ok(Date.now() < startBy, 'the check of ' + file + ' never started');
            await h.sleep(50);
          }
          const end = await page.until(() => page.events.slice(from).find((e) => e.event === 'WaterMarkPos' && e.params.status !== 0), 10000, 'the end of the check');
          assert.deepStrictEqual(end.params, { pos: 100, total: 100, status: 1 });
          await h.sleep(100);
          const types = page.events.slice(from).filter((e) => e.event === 'WaterMarkInfo').map((e) => e.params.errType);
          assert.deepStrictEqual(types, expected, file);
        }
      }],
      ['the folder lists its recording', async () => {
        const from = page.events.length;
        assert.strictEqual(await page.call('ListDirectory', { fileDir: path.join(folder, 'records'), filter: '*.dav' }), true);
        const listed = await page.until(() => page.events.slice(from).find((e) => e.event === 'WaterMarkFilesInfo'), 5000, 'the listing');
        assert.strictEqual(listed.params.Files.length, 1);
        assert.match(listed.params.Files[0].Name, /\.dav$/);
        assert.match(listed.params.Files[0].CreateTime, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
      }],
      ['the recording converts to an mp4 file of the size asked, with its percent', async () => {
        if (!fs.existsSync(path.join(out, 'Sdkshelf/Framesift.so'))) { return; }
        const recorded = path.join(records, filesOf(records).find((name) => name.endsWith('.dav')));
        const converted = path.join(folder, 'converted.mp4');
        const from = page.events.length;
        assert.strictEqual(await page.call('StartConvertVideoFile', { srcFileName: recorded, destFileName: converted,
          destType: 'mp4', width: 352, height: 288, forceEncode: true }), 0);
        await page.until(() => page.events.slice(from).find((e) => e.event === 'ConvertVideoFileStatus' && e.params.process === 100), 15000, 'the end of the conversion');
        const statuses = page.events.slice(from).filter((e) => e.event === 'ConvertVideoFileStatus');
        assert.ok(statuses.every((e) => e.params.fileName === converted), JSON.stringify(statuses));
        assert.strictEqual(await page.call('StopConvertVideoFile', {}), true);
        const frames = framesOf(fs.readFileSync(converted));
        assert.ok(frames.length > 0, 'the converted file has frames');
        for (const frame of frames) {
          assert.deepStrictEqual([frame.picture.width, frame.picture.height], [352, 288]);
        }
      }],
      ['a format no recording is written in is refused and leaves the running recording as it was', async () => {
        const before = filesOf(records);
        await startRecording();
        for (const format of ['mkv', 'DAV']) {
          assert.strictEqual(await page.call('OpenVideoRecording', { format, path: records }), false, format);
        }
        const running = filesOf(records).filter((name) => !before.includes(name));
        assert.strictEqual(running.length, 1, 'new files: ' + running);
        assert.match(running[0], /\.dav\.part$/, 'still written under its ".part" name');
        assert.strictEqual(await page.call('ControlRecordingVideo', { format: 0, enable: false }), true);
        const names = filesOf(records).filter((name) => !before.includes(name));
        assert.strictEqual(names.length, 1, 'new files: ' + names);
        assert.match(names[0], /\.dav$/);
        const picture = framesOf(fs.readFileSync(path.join(records, names[0])))[0].picture;
        assert.ok(picture.width > 0 && picture.height > 0, 'the first frame decoded');
      }],
      ['a hang-up during a recording stops the launcher with 0 and the recording is finalised', async () => {
        const before = filesOf(records);
        await startRecording();
        assert.deepStrictEqual(await service.stop('SIGHUP'), { code: 0, signal: null });
        const names = filesOf(records).filter((name) => !before.includes(name));
        assert.strictEqual(names.length, 1, 'new files: ' + names);
        assert.match(names[0], /\.dav$/, 'the recording has its name, no ".part"');
        const bytes = fs.readFileSync(path.join(records, names[0]));
        const picture = framesOf(bytes)[0].picture;
        assert.ok(picture.width > 0 && picture.height > 0, 'the first frame decoded');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
