// Event pictures as a page receives them over the WebSocket: the page starts the picture server and
// the reception of the simulated device's events; the device sends a face detection and a face
// recognition with pictures; the page hears "FDPictureUrl" and "FRPictureUrl", and every URL in them
// fetches the device's JPEG byte for byte from the picture server, which serves nothing outside the
// reception folder. Then the camera takes three snapshots for the page.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { facePictures, faceDevicesFile, JUNCTION, OVERSPEED } = require('./lib/events');

let WebSocket;
let jpeg;
try { WebSocket = require('ws'); jpeg = require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 30000 });

async function fetchPicture(url) {
  const parsed = new URL(url);
  // The URL's own target, as a browser sends it ("//name" included).
  const target = url.slice(url.indexOf(parsed.host) + parsed.host.length);
  return h.httpRequest(Number(parsed.port), { path: target });
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'events-e2e-'));
  const { files: pictures, bytes } = facePictures(jpeg, folder);
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_DEVICES: faceDevicesFile(out, folder, pictures) } });
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    const live = path.join(folder, 'live');
    const reception = path.join(live, 'Gate camera_SIM0000108');
    let pictureServer = 0;
    let deviceId = 0;
    ok = await h.runChecks([
      ['the page starts the picture server and the reception of a logged-in device', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        pictureServer = await page.call('StartHttpServer', {});
        assert.ok(pictureServer > 0, 'StartHttpServer answered ' + pictureServer);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: live }), true);
        deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
      }],
      ['a channel the camera does not have is refused, and so is a batch naming 5,000 channels, at once', async () => {
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 4 }), false, 'the camera has channels 0-3');
        const channels = Array.from({ length: 5000 }, (_, channel) => channel);
        const started = Date.now();
        assert.strictEqual(await page.call('StartBatchRecvFacePic', { config: JSON.stringify({ Channels: channels }) }), false);
        assert.ok(Date.now() - started < 1000, 'the batch was refused in ' + (Date.now() - started) + ' ms');
      }],
      ['a face detection arrives with the device\'s face picture', async () => {
        const event = await page.until(() => page.firstEvent('FDPictureUrl'), 10000, '"FDPictureUrl"');
        const info = JSON.parse(event.params.info);
        assert.strictEqual(info.Glasses, 'WearGlasses');
        assert.strictEqual(info.Emotion, 'Smile');
        assert.strictEqual(info.Age, '34');
        assert.match(info.url, new RegExp('^http://127\\.0\\.0\\.1:' + pictureServer + '//FD_00_3_12_\\d+_17830\\d\\.jpg$'));
        const reply = await fetchPicture(info.url);
        assert.strictEqual(reply.status, 200);
        assert.ok(reply.body.equals(bytes.face), 'the served picture is the device\'s');
        assert.ok(fs.existsSync(path.join(reception, info.url.split('//').pop())), 'written into ' + reception);
      }],
      ['a face recognition arrives with the face and the candidate\'s pictures', async () => {
        const event = await page.until(() => page.firstEvent('FRPictureUrl'), 10000, '"FRPictureUrl"');
        const match = JSON.parse(event.params.info);
        assert.strictEqual(match.SerialUUID, 'face-13');
        assert.strictEqual(match.Candidate[0].Name, 'Ann Lee');
        assert.strictEqual(match.Candidate[0].GroupName, 'Staff list');
        assert.strictEqual(match.Candidate[0].BirthDay, '1985-07-21');
        const face = await fetchPicture(match.url);
        assert.strictEqual(face.status, 200);
        assert.ok(face.body.equals(bytes.recognised), 'the recognised face');
        const candidate = await fetchPicture(match.Candidate[0].CandidateUrl[0]);
        assert.strictEqual(candidate.status, 200);
        assert.ok(candidate.body.equals(bytes.candidate), 'the candidate\'s library picture');
        const faces = page.events.filter((e) => e.event === 'FDPictureUrl');
        assert.strictEqual(faces.length, 2, 'the recognition also sends the face on its own');
        assert.strictEqual(JSON.parse(faces[1].params.info).url, match.url);
      }],
      ['a vehicle at a junction arrives with its cut out of the scene', async () => {
        const event = await page.until(() => page.firstEvent('TrafficJunction'), 10000, '"TrafficJunction"');
        const motor = event.params.info.MotorInfo;
        assert.strictEqual(motor.CarPlate, 'A12345');
        // The words are those of the translation table (without one, their keys).
        assert.match(motor.PrewViewUrl, /\/\/[^/]*ANPR-[^/]*CarBody_0_\d+_20261217083220_31\.jpg$/);
        const reply = await fetchPicture(motor.PrewViewUrl);
        assert.strictEqual(reply.status, 200);
        const cut = jpeg.decode(reply.body);
        assert.deepStrictEqual([cut.width, cut.height], [JUNCTION.cutWidth, JUNCTION.cutHeight]);
        const centre = (cut.height / 2 * cut.width + cut.width / 2) * 4;
        const pixel = [cut.data[centre], cut.data[centre + 1], cut.data[centre + 2]];
        assert.ok(h.nearColour(pixel, JUNCTION.colour, 30), 'the cut shows the scene: ' + pixel);
        const scene = await fetchPicture(motor.BGPicUrl);
        assert.strictEqual(jpeg.decode(scene.body).width, 640);
      }],
      ['a speeding vehicle arrives as the event of its code with the scene and its cuts', async () => {
        const event = await page.until(() => page.firstEvent('TrafficOverSpeed'), 10000, '"TrafficOverSpeed"');
        assert.strictEqual(typeof event.params, 'string', 'the params are the result as a text');
        const result = JSON.parse(event.params);
        assert.strictEqual(result.channel, 0);
        for (const [key, size] of [['url', OVERSPEED.scene], ['urlVehicle', OVERSPEED.vehicle], ['urlNonMotor', OVERSPEED.plate]]) {
          assert.ok(result[key], key + ' in ' + event.params);
          assert.ok(result[key].startsWith('http://127.0.0.1:' + pictureServer + '/%2F'), result[key]);
          const reply = await fetchPicture(result[key]);
          assert.strictEqual(reply.status, 200, key);
          const picture = jpeg.decode(reply.body);
          assert.deepStrictEqual([picture.width, picture.height], size, key);
        }
      }],
      ['"SetUnvanishedTrans" hands junctions to the parser of their code and back', async () => {
        const junctions = () => page.events.filter((e) => e.event === 'TrafficJunction');
        assert.strictEqual(await page.call('SetUnvanishedTrans', { event: 'TrafficJunction', bUnvanished: true }), true);
        assert.strictEqual(await page.call('StopRecvFacePic', { nChannel: 0 }), true);
        const before = junctions().length;
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
        await page.until(() => (junctions().length > before ? true : undefined), 10000, 'the next junction');
        const parsed = junctions()[before];
        assert.strictEqual(typeof parsed.params, 'string', 'the parser sends its result as a text');
        assert.ok(JSON.parse(parsed.params).urlCar, 'the parser cut the vehicle: ' + parsed.params);
        assert.strictEqual(await page.call('SetUnvanishedTrans', { event: 'TrafficJunction', bUnvanished: false }), true);
        assert.strictEqual(await page.call('StopRecvFacePic', { nChannel: 0 }), true);
        const again = junctions().length;
        assert.strictEqual(await page.call('StartRecvFacePic', { nChannel: 0 }), true);
        await page.until(() => (junctions().length > again ? true : undefined), 10000, 'the junction after');
        assert.ok(junctions()[again].params.info.MotorInfo, 'the handler again');
      }],
      ['the picture server serves nothing outside the reception folder', async () => {
        for (const target of ['//' + pictures.face, '/' + pictures.face, '/../face.jpg', '//face.jpg', '/%2e%2e/face.jpg']) {
          const reply = await h.httpRequest(pictureServer, { path: target });
          assert.strictEqual(reply.status, 404, target + ' answered ' + reply.status);
        }
      }],
      ['the camera takes three snapshots for the page, named after the selected view', async () => {
        const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 0, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
        assert.ok(player > 0, 'ConnectRealVideo answered ' + player);
        assert.strictEqual(await page.call('CatchPictureFromDev', { num: 3, nChannel: 0, bOpen: false }), true);
        await page.until(() => (page.events.filter((e) => e.event === 'CatchPicture').length >= 3 ? true : undefined), 10000, 'three "CatchPicture"');
        const names = page.events.filter((e) => e.event === 'CatchPicture').map((e) => e.params.name);
        for (const name of names) {
          assert.ok(name.startsWith(path.join(live, '') ), name);
          // Pictures of one second keep their own files: "-2", "-3" after the time.
          assert.match(path.basename(name), /^192\.168\.1\.108-channel1-\d{8}-\d{6}(-[23])?\.jpg$/);
          const picture = jpeg.decode(fs.readFileSync(name));
          assert.ok(picture.width > 0 && picture.height > 0, name + ' decodes');
        }
        assert.strictEqual(new Set(names).size, names.length, 'three files: ' + names);
      }],
      ['the page stops the reception', async () => {
        assert.strictEqual(await page.call('StopRecvFacePic', { nChannel: 0 }), true);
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
