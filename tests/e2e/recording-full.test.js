// A local recording whose disk fills, as a page makes it over the WebSocket: the recording folder lies
// on a small file system (a tmpfs mounted by the test, which needs root) with more than the 64 MiB a
// recording starts with, and the test takes every free byte of it between two of the recorder's
// watches. Stopped by the page before the next watch, and then stopped by the watch: the stop answers
// true, the frames written before the refused one are kept whole under the recording's name (no
// ".part"), the play library opens and plays that file, and "RecordDiskFull" names the folder once.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { openWindows, loginDevice, connectLive, firstPictureShown } = require('./lib/live');
const { mountSmallFolder, unmountSmallFolder, fillSmallFolder, FILLER } = require('./lib/small-folder');

let WebSocket;
let streamformat;
try {
  WebSocket = require('ws');
  streamformat = require('./lib/streamformat');
} catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }
const { framesOf } = streamformat;

function filesOf(folder) {
  return fs.existsSync(folder) ? fs.readdirSync(folder).sort() : [];
}

// The size of the recording's ".part" once it stops growing for a while (the disk refused a frame).
async function settledPart(records) {
  const sizeOfPart = () => {
    const part = filesOf(records).find((name) => name.endsWith('.part'));
    return part === undefined ? -1 : fs.statSync(path.join(records, part)).size;
  };
  const end = Date.now() + 5000;
  for (let last = sizeOfPart(); Date.now() < end;) {
    await h.sleep(250);
    const size = sizeOfPart();
    if (size === last) { return size; }
    last = size;
  }
  throw new Error('the recording went on growing on a full disk');
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'recording-full-e2e-'));
  const small = path.join(folder, 'small');
  mountSmallFolder(small, '80m', { cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }) });
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] } });
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket, { callMs: 15000 });
    const records = path.join(small, 'records');
    const recording = { path: records, format: 0 };
    // Starts a recording and fills the disk once its first frames are on it.
    const recordUntilFull = async () => {
      assert.strictEqual(await page.call('ControlRecordingVideo', { ...recording, enable: true }), true);
      await page.until(() => {
        const part = filesOf(records).find((name) => name.endsWith('.part'));
        return part !== undefined && fs.statSync(path.join(records, part)).size > 0 ? part : undefined;
      }, 5000, 'the first frames on the disk');
      fillSmallFolder(small);
    };
    // The kept recording: whole frames under its name, every byte of it.
    const checkKept = (name) => {
      assert.match(name, /\.dav$/);
      const bytes = fs.readFileSync(path.join(records, name));
      const frames = framesOf(bytes);
      assert.ok(frames.length > 0, name + ' holds no frame');
      let at = 0;
      for (let i = 0; i < frames.length; ++i) { at += bytes.readUInt16LE(at + 4) + bytes.readUInt32LE(at + 12); }
      assert.strictEqual(at, bytes.length, name + ': ' + (bytes.length - at) + ' bytes of a cut frame');
    };
    ok = await h.runChecks([
      ['a live window of a logged-in device plays', async () => {
        await openWindows(page, { left: 0, top: 0, width: 640, height: 480 }, 4);
        await connectLive(page, await loginDevice(page));
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
      }],
      ['the page stops a recording after the disk refused a frame, before the next watch', async () => {
        const from = page.events.length;
        await recordUntilFull();
        await settledPart(records);
        assert.strictEqual(await page.call('ControlRecordingVideo', { ...recording, enable: false }), true,
          'the stop answers true');
        const events = page.events.slice(from);
        assert.ok(!events.some((e) => e.event === 'RecordVideoEvent'), 'the watch had not stopped it: ' + JSON.stringify(events));
        const names = filesOf(records);
        assert.strictEqual(names.length, 1, 'files: ' + names);
        checkKept(names[0]);
        const full = await page.until(() => {
          const found = page.events.slice(from).filter((e) => e.event === 'RecordDiskFull');
          return found.length > 0 ? found : undefined;
        }, 5000, '"RecordDiskFull"');
        assert.strictEqual(full.length, 1, JSON.stringify(full));
        assert.strictEqual(full[0].params.path, records);
      }],
      ['the watch stops a recording whose disk filled', async () => {
        fs.rmSync(path.join(small, FILLER));
        const from = page.events.length;
        await recordUntilFull();
        const stopped = await page.until(() => page.events.slice(from).find((e) => e.event === 'RecordVideoEvent'), 6000, 'the watch\'s stop');
        assert.strictEqual(stopped.params.BtStatus, 2);
        await h.sleep(300);
        const full = page.events.slice(from).filter((e) => e.event === 'RecordDiskFull');
        assert.strictEqual(full.length, 1, JSON.stringify(full));
        assert.strictEqual(full[0].params.path, records);
        assert.strictEqual(await page.call('ControlRecordingVideo', { ...recording, enable: false }), true);
        const names = filesOf(records);
        assert.strictEqual(names.length, 2, 'files: ' + names);
        names.forEach(checkKept);
      }],
      ['the play library opens and plays each kept recording', async () => {
        for (const name of filesOf(records)) {
          const from = page.events.length;
          assert.strictEqual(await page.call('PlayLocalFile', { filePath: path.join(records, name) }), true, name);
          await page.until(() => page.events.slice(from).find((e) => e.event === 'StateChanged' && e.params.state === 1), 10000, name + '\'s first picture');
          assert.strictEqual(await page.call('StopLocalFile', {}), true);
        }
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    unmountSmallFolder(small);
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
