// A local recording whose disk fills, as a page makes it over the WebSocket: the recording folder lies
// on a small file system (a tmpfs mounted by the test, which needs root) with more than the 64 MiB a
// recording starts with, and the test takes every free byte of it between two of the recorder's
// watches. Full for a moment only (freed within 200 ms, so the next watch finds room) and full for
// good: either way the refused frame ends the recording at once, with "RecordVideoEvent" BtStatus 2
// and "RecordDiskFull" naming the folder once; the frames written before the refused one are kept
// whole under the recording's name (no ".part"), and the play library opens and plays that file. A
// conversion into the full disk, or one with 40 KiB free, over an earlier file: "process" -1, the
// stop false, the earlier file as it was and no ".part"; with room, the whole file plays.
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
const { framesOf, recording: streamOf } = streamformat;

function filesOf(folder) {
  return fs.existsSync(folder) ? fs.readdirSync(folder).sort() : [];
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
    // Starts a recording and fills the disk once its first frames are on it; when the fill began.
    const recordUntilFull = async () => {
      assert.strictEqual(await page.call('ControlRecordingVideo', { ...recording, enable: true }), true);
      await page.until(() => {
        const part = filesOf(records).find((name) => name.endsWith('.part'));
        return part !== undefined && fs.statSync(path.join(records, part)).size > 0 ? part : undefined;
      }, 5000, 'the first frames on the disk');
      const began = Date.now();
      fillSmallFolder(small);
      return began;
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
      ['a disk full for a moment between two watches ends the recording at once', async () => {
        const from = page.events.length;
        const filling = await recordUntilFull();
        const filled = Date.now();
        await h.sleep(100);
        fs.rmSync(path.join(small, FILLER));
        assert.ok(Date.now() - filled < 200, 'freed ' + (Date.now() - filled) + ' ms after the fill');
        // The refused frame comes after the fill began: the bound from then holds for it too.
        const bound = 500 * h.SLOWDOWN;
        const stopped = await page.until(() => page.events.slice(from).find((e) => e.event === 'RecordVideoEvent'), bound, 'the stop of the recording');
        const full = await page.until(() => page.events.slice(from).find((e) => e.event === 'RecordDiskFull'), bound, '"RecordDiskFull"');
        assert.ok(Date.now() - filling <= bound, (Date.now() - filling) + ' ms after the fill began');
        assert.strictEqual(stopped.params.BtStatus, 2);
        assert.strictEqual(full.params.path, records);
        const names = filesOf(records);
        assert.strictEqual(names.length, 1, 'files: ' + names);
        checkKept(names[0]);
        await h.sleep(2500);  // past the next watch, which finds room and tells nothing more
        assert.strictEqual(page.events.slice(from).filter((e) => e.event === 'RecordDiskFull').length, 1);
        assert.strictEqual(await page.call('ControlRecordingVideo', { ...recording, enable: false }), true,
          'a stop after the end answers true');
        assert.deepStrictEqual(filesOf(records), names);
      }],
      ['a recording whose disk stays full ends once', async () => {
        const from = page.events.length;
        await recordUntilFull();
        const stopped = await page.until(() => page.events.slice(from).find((e) => e.event === 'RecordVideoEvent'), 6000, 'the stop of the recording');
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
      ['"StartConvertVideoFile" over an earlier file is whole or absent', async () => {
        if (!fs.existsSync(path.join(out, 'Sdkshelf/Framesift.so'))) { return; }
        const source = path.join(folder, 'source.dav');
        fs.writeFileSync(source, streamOf(150, 352, 288));
        fs.rmSync(path.join(small, FILLER), { force: true });
        const target = path.join(small, 'converted.mp4');
        const earlier = Buffer.from('an earlier file of the name\n'.repeat(100));
        fs.writeFileSync(target, earlier);
        const request = { srcFileName: source, destFileName: target, destType: 'mp4', width: 352, height: 288, forceEncode: false };
        const statusesFrom = (from) => page.events.slice(from).filter((e) => e.event === 'ConvertVideoFileStatus').map((e) => e.params.process);
        const noPart = () => assert.deepStrictEqual(fs.readdirSync(small).filter((name) => name.endsWith('.part')), []);
        for (const free of [0, 40 << 10]) {
          fillSmallFolder(small);
          const filler = path.join(small, FILLER);
          fs.truncateSync(filler, fs.statSync(filler).size - free);
          const from = page.events.length;
          assert.strictEqual(await page.call('StartConvertVideoFile', request), 0, free + ' bytes free');
          await page.until(() => statusesFrom(from).includes(-1) || undefined, 15000, 'the failing status with ' + free + ' bytes free');
          assert.ok(!statusesFrom(from).includes(100), JSON.stringify(statusesFrom(from)));
          assert.strictEqual(await page.call('StopConvertVideoFile', {}), false, 'the stop with ' + free + ' bytes free');
          assert.ok(fs.readFileSync(target).equals(earlier), 'the earlier file byte for byte');
          noPart();
          fs.rmSync(filler);
        }
        const from = page.events.length;
        assert.strictEqual(await page.call('StartConvertVideoFile', request), 0);
        await page.until(() => statusesFrom(from).includes(100) || undefined, 20000, 'the end of the conversion');
        assert.strictEqual(await page.call('StopConvertVideoFile', {}), true);
        noPart();
        assert.strictEqual(framesOf(fs.readFileSync(target)).length, 150);
        const played = page.events.length;
        assert.strictEqual(await page.call('PlayLocalFile', { filePath: target }), true);
        await page.until(() => page.events.slice(played).find((e) => e.event === 'StateChanged' && e.params.state === 1), 10000, 'the conversion\'s first picture');
        assert.strictEqual(await page.call('StopLocalFile', {}), true);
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
