// What a picture or an attachment from a device or a page costs the launcher, each on a launcher of
// its own (its peak memory read from /proc): a camera's speeding vehicle whose scene is a progressive
// JPEG of 548 bytes claiming 8192 x 8192 reaches the page without cut-outs, no cut-out file is
// written, and the launcher's peak stays far below what such a picture takes; forty different
// 1080p pictures shown in a window and taken off again leave the launcher's resident memory where
// it was; one notification of 2,000 face events over one 1.46 MB attachment keeps one copy of it; one
// of 200,000 events is refused whole before it is parsed.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openWindows, loginDevice } = require('./lib/live');

let WebSocket;
let jpeg;
try { WebSocket = require('ws'); jpeg = require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// A 16 x 16 progressive 4:2:0 JPEG whose frame header says 8192 x 8192.
const CLAIMING_SCENE = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0' +
  'Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIy' +
  'MjL/wgARCCAAIAADASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAABQb/xAAVAQEBAAAAAAAAAAAAAAAAAAABA//aAAwDAQACEAMQ' +
  'AAABnU004v8A/8QAFhAAAwAAAAAAAAAAAAAAAAAAAAID/9oACAEBAAEFAkgJASAkD//EABYRAAMAAAAAAAAAAAAAAAAAAAAEBf/aAAgB' +
  'AwEBPwGe6f/EABYRAAMAAAAAAAAAAAAAAAAAAAADBP/aAAgBAgEBPwFtR//EABQQAQAAAAAAAAAAAAAAAAAAACD/2gAIAQEABj8CH//E' +
  'ABUQAQEAAAAAAAAAAAAAAAAAAABh/9oACAEBAAE/IZJJJP/aAAwDAQACAAMAAAAQy//EABYRAAMAAAAAAAAAAAAAAAAAAAAhMf/aAAgB' +
  'AwEBPxCLP//EABURAQEAAAAAAAAAAAAAAAAAAABh/9oACAECAQE/ELv/xAAVEAEBAAAAAAAAAAAAAAAAAAAAMf/aAAgBAQABPxCbFmzf' +
  '/9k=', 'base64');

const statusMb = (pid, key) => {
  const line = fs.readFileSync('/proc/' + pid + '/status', 'utf8').split('\n').find((l) => l.startsWith(key + ':'));
  return Number(line.replace(/[^0-9]/g, '')) / 1024;
};
const peakMb = (pid) => statusMb(pid, 'VmHWM');
// How far the launcher's peak may grow from where its own start left it: far below the 256 MB the
// claimed picture takes, or 2,000 copies of an attachment. Measured from its start, not from zero, so
// a sanitized launcher, which starts near 300 MB, is held to the same.
const GROWTH_MB = 200 * h.MEMORY_FACTOR;
const residentMb = (pid) => statusMb(pid, 'VmRSS');

// A devices file whose gate camera sends `notifications` to every new event subscription.
function devicesFile(out, folder, notifications) {
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const gate = devices.devices.find((d) => d.address === DEVICE.ip);
  gate.snapEventsOnAttach = true;
  delete gate.snapEventsEvery;
  gate.snapEvents = notifications;
  const file = path.join(folder, 'devices.json');
  fs.writeFileSync(file, JSON.stringify(devices));
  return file;
}

// Under AddressSanitizer freed memory waits in a quarantine (256 MB) before it is reused: what these
// launchers free would stay resident and count as kept. Theirs is small, so that the memory counted is
// what the launcher keeps (the other e2e tests keep the whole quarantine for what it finds).
const SMALL_QUARANTINE = 'quarantine_size_mb=8';
const quarantineOptions = () => ({ ASAN_OPTIONS: (process.env.ASAN_OPTIONS ? process.env.ASAN_OPTIONS + ':' : '') + SMALL_QUARANTINE });

// A launcher with the page's folder and the devices file, and a page that logged in and started the
// reception of the gate camera's events into `live` (when given) and the picture server.
async function startWithPage(out, folder, opened, devices, live) {
  const env = Object.assign(quarantineOptions(), devices ? { WIRELINK_DEVICES: devices } : {});
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env });
  const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
  await openWindows(page, { left: 0, top: 0, width: 1280, height: 960 }, 4);
  if (live) {
    assert.ok(await page.call('StartHttpServer', {}) > 0);
    assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: live }), true);
    await loginDevice(page);
  }
  return { service, page };
}

const filesUnder = (folder) => (fs.existsSync(folder) ? fs.readdirSync(folder, { recursive: true }).map(String) : []);

async function claimingScene(out, folder, opened) {
  const scene = path.join(folder, 'claiming-scene.jpg');
  fs.writeFileSync(scene, CLAIMING_SCENE);
  const devices = devicesFile(out, folder, [
    { Channel: 0, Time: '2026-12-17 08:33:30', PictureType: 0,
      Events: [{ Code: 'TrafficOverSpeed', Data: { EventID: 7,
        Vehicle: { ObjectID: 41, BoundingBox: [0, 0, 4096, 4096] },
        Object: { ObjectID: 42, BoundingBox: [4096, 4096, 6144, 8192] },
        SceneImage: { Picture: { file: scene } } } }] },
  ]);
  const live = path.join(folder, 'live-scene');
  const { service, page } = await startWithPage(out, folder, opened, devices, live);
  try {
    const started = peakMb(service.pid);
    assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
    const event = await page.until(() => page.firstEvent('TrafficOverSpeed'), 15000, '"TrafficOverSpeed"');
    const result = JSON.parse(event.params);
    assert.ok(result.url, 'the scene\'s link: ' + event.params);
    for (const key of ['urlVehicle', 'urlNonMotor']) {
      assert.ok(!(key in result), 'no ' + key + ' for a scene that cannot be decoded: ' + event.params);
    }
    const written = filesUnder(live).filter((name) => name.endsWith('.jpg'));
    assert.strictEqual(written.length, 1, 'only the scene itself is written: ' + written.join(', '));
    assert.strictEqual(fs.statSync(path.join(live, written[0])).size, CLAIMING_SCENE.length);
    assert.strictEqual(typeof await page.call('GetVersion', {}, 5000), 'string');
    const peak = peakMb(service.pid);
    assert.ok(peak - started < GROWTH_MB, 'peak resident memory ' + peak.toFixed(0) + ' MB (' + started.toFixed(0) + ' MB before)');
    console.log('  the claiming scene: peak ' + peak.toFixed(0) + ' MB, ' + started.toFixed(0) + ' MB before');
  } finally {
    await service.stop();
  }
}

async function picturesOnAWindow(out, folder, opened) {
  const width = 1920;
  const height = 1080;
  const data = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) { data.set([(i % width) & 255, (i / width) & 255, 90, 255], i * 4); }
  const bytes = jpeg.encode({ width, height, data }, 80).data;
  const files = [];
  for (let i = 0; i < 40; ++i) {
    files.push(path.join(folder, 'picture-' + i + '.jpg'));
    fs.writeFileSync(files[i], bytes);
  }
  const { service, page } = await startWithPage(out, folder, opened, null, null);
  try {
    // The first show loads what every show needs; memory is counted from after it.
    assert.strictEqual(await page.call('ShowPictureOnWnd', { node: 1, mode: 0, path: files[0] }), 1);
    await h.sleep(300);
    assert.strictEqual(await page.call('UnShowPictureOnWnd', { node: 1 }), 1);
    await h.sleep(300);
    const started = residentMb(service.pid);
    for (let i = 0; i < files.length; ++i) {
      assert.strictEqual(await page.call('ShowPictureOnWnd', { node: i % 4, mode: 0, path: files[i] }), 1, files[i]);
      await h.sleep(50);
      assert.strictEqual(await page.call('UnShowPictureOnWnd', { node: i % 4 }), 1);
    }
    assert.strictEqual(typeof await page.call('GetVersion', {}, 5000), 'string');
    let now = residentMb(service.pid);
    for (let tries = 0; tries < 20 && now - started >= 50; ++tries) {
      await h.sleep(200);
      now = residentMb(service.pid);
    }
    assert.ok(now - started < 50 * h.MEMORY_FACTOR, 'resident memory ' + now.toFixed(0) + ' MB after, ' + started.toFixed(0) + ' MB before');
    console.log('  forty pictures: resident ' + started.toFixed(0) + ' MB before, ' + now.toFixed(0) + ' MB after');
  } finally {
    await service.stop();
  }
}

async function oneAttachmentForManyEvents(out, folder, opened) {
  const face = jpeg.encode({ width: 96, height: 120, data: Buffer.alloc(96 * 120 * 4, 200) }, 85).data;
  const attachmentBytes = 1460000;
  const attachment = Buffer.alloc(attachmentBytes, 0);
  face.copy(attachment);
  const file = path.join(folder, 'attachment.jpg');
  fs.writeFileSync(file, attachment);
  // Scene pictures (type 0) of four objects: each event saves the whole attachment under its object.
  const events = [];
  for (let i = 0; i < 2000; ++i) {
    events.push({ Code: 'FaceDetection', Data: { Name: 'FaceDetection', Object: { ObjectID: i % 4 } } });
  }
  const devices = devicesFile(out, folder, [
    { Channel: 0, Time: '2026-12-17 08:30:00', PictureType: 0, Events: events, Attachment: { Picture: { file } } },
  ]);
  const live = path.join(folder, 'live-faces');
  const { service, page } = await startWithPage(out, folder, opened, devices, live);
  try {
    const started = peakMb(service.pid);
    assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
    const saved = () => filesUnder(live).filter((name) => name.endsWith('.jpg') && name.includes('FD_'));
    await page.until(() => (saved().length === 4 ? true : undefined), 60000, 'the four objects\' scenes');
    for (const name of saved()) {
      assert.strictEqual(fs.statSync(path.join(live, name)).size, attachmentBytes, name + ' is the whole attachment');
    }
    assert.strictEqual(typeof await page.call('GetVersion', {}, 5000), 'string');
    const peak = peakMb(service.pid);
    assert.ok(peak - started < GROWTH_MB, 'peak resident memory ' + peak.toFixed(0) + ' MB (' + started.toFixed(0) + ' MB before)');
    console.log('  2,000 face events: peak ' + peak.toFixed(0) + ' MB, ' + started.toFixed(0) + ' MB before');
  } finally {
    await service.stop();
  }
}

// 200,000 small face events in one notification (17 MB of text): refused before it is parsed, with
// its line, and the launcher's peak grows by little more than the same notification costs the
// device library alone: the same one for a channel no page subscribed to, which the device library
// makes as it makes every notification and then sends nowhere.
async function notificationPastTheBound(out, folder, opened) {
  const face = jpeg.encode({ width: 32, height: 32, data: Buffer.alloc(32 * 32 * 4, 200) }, 85).data;
  const file = path.join(folder, 'bound-face.jpg');
  fs.writeFileSync(file, face);
  const events = [];
  for (let i = 0; i < 200000; ++i) {
    events.push({ Code: 'FaceDetection', Data: { Name: 'FaceDetection', Object: { ObjectID: i % 4 } } });
  }
  const peakFor = async (channel) => {
    const devices = devicesFile(out, folder, [
      { Channel: channel, Time: '2026-12-17 08:40:00', PictureType: 0, Events: events, Attachment: { Picture: { file } } },
    ]);
    const { service, page } = await startWithPage(out, folder, opened, devices, path.join(folder, 'live-bound'));
    try {
      assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
      const refused = /sent a notification past the bound \(([0-9]+) bytes, 200000 events\): refused/;
      if (channel === 0) {
        await page.until(() => (refused.test(service.errors()) ? true : undefined), 60000, 'the refusal\'s line');
      } else {
        await h.sleep(5000);
        assert.ok(!refused.test(service.errors()), 'a notification for another channel reached the launcher');
      }
      assert.strictEqual(typeof await page.call('GetVersion', {}, 5000), 'string');
      await h.sleep(1000);
      return peakMb(service.pid);
    } finally {
      await service.stop();
    }
  };
  const unsubscribed = await peakFor(1);
  const peak = await peakFor(0);
  assert.ok(peak - unsubscribed < 100 * h.MEMORY_FACTOR, 'peak ' + peak.toFixed(0) + ' MB, ' + unsubscribed.toFixed(0) +
            ' MB for a channel no page subscribed to');
  console.log('  200,000 events: peak ' + peak.toFixed(0) + ' MB, ' + unsubscribed.toFixed(0) + ' MB unsubscribed');
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Panekit.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'input-cost-e2e-'));
  const opened = [];
  let ok = false;
  try {
    ok = await h.runChecks([
      ['a scene claiming 8192 x 8192 in 548 bytes gives no cut-outs and costs no memory', () => claimingScene(out, folder, opened)],
      ['forty 1080p pictures shown on a window and taken off leave the memory where it was',
       () => picturesOnAWindow(out, folder, opened)],
      ['2,000 face events over one 1.46 MB attachment keep one copy of it', () => oneAttachmentForManyEvents(out, folder, opened)],
      ['a notification of 200,000 events is refused before it costs a parse', () => notificationPastTheBound(out, folder, opened)],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
