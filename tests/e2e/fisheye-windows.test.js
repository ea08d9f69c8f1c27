// Fisheye dewarping of one window among others, as a page does it over the WebSocket: window 0
// dewarped, every live video closed, window 1 opened first on another channel (it may take the
// port window 0 played through), then window 0 again; dewarping window 0 now reaches only the port
// it plays through, shows its panorama, and leaves window 1's plain picture as it is.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { CHANNEL_COLOURS, DEVICE, loginDevice, shareOfColour } = require('./lib/live');
const { sceneBox, sectorsAlong } = require('./lib/fisheye');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
// The page starts 80 pixels down the simulated screen.
const AREA = { left: VIDEO.left, top: 80 + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
const PICTURE = { width: 480, height: 480 };

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 15000 });

// Window `node` of the 2 x 2 grid, in screen pixels.
function cell(node) {
  const width = AREA.width / 2;
  const height = AREA.height / 2;
  return { left: AREA.left + (node % 2) * width, top: AREA.top + Math.floor(node / 2) * height, width, height };
}

// Window 0's picture, whose middle row runs through the sectors 0 to 7 from the left: the panorama
// (the circle's middle row crosses the sectors of its left and right halves only). The selected
// window's frame lies round it.
function panoramaInWindowZero(screen) {
  const box = sceneBox(screen, cell(0));
  if (!box) { return false; }
  return sectorsAlong(screen, box, Math.round(box.top + box.height / 2)).join(',').includes('0,1,2,3,4,5,6,7');
}

// Near-white pixels in the top left quarter of window `node`: the channel's plain picture writes
// the device's address and channel there; a dewarped one keeps only what lay in the lens's circle.
function textPixelsTopLeft(screen, node) {
  const c = cell(node);
  return h.countPixels(screen, { left: c.left, top: c.top, width: Math.round(c.width / 2), height: Math.round(c.height / 4) },
                       ([r, g, b]) => r > 200 && g > 200 && b > 200);
}

function callLines(logFile) {
  return (fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '').split('\n').filter((line) => line !== '');
}

// The port the play library opened its stream on for the first window connected after line `from`.
function openedPort(logFile, from) {
  const line = callLines(logFile).slice(from).find((l) => l.startsWith('REEL_OpenStream('));
  return line ? Number(line.slice('REEL_OpenStream('.length).split(',')[0]) : -1;
}

const portOf = (line) => Number((line.match(/^REEL_\w*Fish[Ee]ye\w*\((-?\d+)/) || [])[1]);

// Selects window `node` as a person does: a click into it.
async function select(port, node) {
  const c = cell(node);
  const at = { button: 'left', x: Math.round(c.left + c.width / 2), y: Math.round(c.top + c.height / 2) };
  assert.deepStrictEqual((await h.screenInput(port, Object.assign({ type: 'down' }, at))).json, { delivered: true });
  await h.screenInput(port, Object.assign({ type: 'up' }, at));
}

// Window 1's triple snapshot into a folder of its own: the milliseconds until its three pictures
// are there, and the play library's calls meanwhile.
async function tripleOfWindowOne(page, port, logFile, folder) {
  fs.mkdirSync(folder);
  await select(port, 1);
  const from = callLines(logFile).length;
  const start = Date.now();
  assert.strictEqual(await page.call('CrabTriplePicture', { format: 1, path: folder, open: false }), true);
  await page.until(() => (fs.readdirSync(folder).length >= 3 ? true : undefined), 10000, 'three pictures in ' + folder);
  return { ms: Date.now() - start, calls: callLines(logFile).slice(from) };
}

async function connect(page, deviceId, node, channel) {
  const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel, stream: 1, protocol: 0 });
  assert.ok(player > 0, 'ConnectRealVideo in window ' + node + ' answered ' + player);
  await page.until(() => page.events.some((e) => e.event === 'RealTimeVideoStateChanged' && e.params.state === 1 &&
                                            e.params.nodeIndex === node) || undefined, 10000, 'the first picture of window ' + node);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Domeview.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so',
                                'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fisheye-windows-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  const stream = Object.assign({ frameRate: 15, quality: 90 }, PICTURE);
  camera.streams = { main: stream, extra1: stream };
  camera.fisheye = { channel: 0, installKind: 1 };
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const logFile = path.join(folder, 'calls.log');
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] }, env: { WIRELINK_DEVICES: devicesFile, WIRELINK_CALL_LOG: logFile } });
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    let deviceId = 0;
    let windowOnePort = -1;
    let windowZeroPort = -1;
    let dewarpFrom = 0;
    let plainTripleMs = 0;
    ok = await h.runChecks([
      ['window 0 of four plays the fisheye camera and is dewarped', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        deviceId = await loginDevice(page);
        await connect(page, deviceId, 0, 0);
        await select(service.port, 0);
        assert.strictEqual(await page.call('ControlFe', { enable: true }), true);
      }],
      ['every video closes; window 1 opens first on channel 1, then window 0 again', async () => {
        assert.strictEqual(await page.call('DisConnectAllRealVideo', {}), true);
        page.events.length = 0;
        let from = callLines(logFile).length;
        await connect(page, deviceId, 1, 1);
        windowOnePort = openedPort(logFile, from);
        from = callLines(logFile).length;
        await connect(page, deviceId, 0, 0);
        windowZeroPort = openedPort(logFile, from);
        assert.ok(windowOnePort > 0 && windowZeroPort > 0 && windowOnePort !== windowZeroPort,
                  'ports ' + windowOnePort + ' and ' + windowZeroPort);
      }],
      ['window 1\'s triple snapshot while no window is dewarped', async () => {
        plainTripleMs = (await tripleOfWindowOne(page, service.port, logFile, path.join(folder, 'plain'))).ms;
      }],
      ['dewarping window 0 reaches only its own port and shows its panorama there', async () => {
        await select(service.port, 0);
        dewarpFrom = callLines(logFile).length;
        assert.strictEqual(await page.call('ControlFe', { enable: true }), true);
        assert.strictEqual(await page.call('SetFeShowMode', { mode: 'BkOnePano' }), true);
        const screen = await h.waitForScreen(service.port, panoramaInWindowZero, 10000);
        const box = sceneBox(screen, cell(0));
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(box) + ' ' +
                  (box && sectorsAlong(screen, box, Math.round(box.top + box.height / 2))));
        const fisheyeCalls = callLines(logFile).slice(dewarpFrom).filter((l) => !Number.isNaN(portOf(l)));
        assert.ok(fisheyeCalls.some((l) => l.startsWith('REEL_StartFisheyeEx(' + windowZeroPort + ',')), fisheyeCalls.join(' | '));
        assert.ok(fisheyeCalls.some((l) => l.startsWith('REEL_OptFisheyeParams(' + windowZeroPort + ',')), fisheyeCalls.join(' | '));
        assert.deepStrictEqual(fisheyeCalls.filter((l) => portOf(l) === windowOnePort), [], 'no fisheye call on window 1\'s port');
      }],
      ['window 1 keeps its plain picture', async () => {
        const plain = (s) => shareOfColour(s, AREA, 1, CHANNEL_COLOURS[1]) > 0.4 && textPixelsTopLeft(s, 1) > 20;
        const screen = await h.waitForScreen(service.port, plain, 10000);
        assert.ok(!screen.error, screen.error + '; share ' + shareOfColour(screen, AREA, 1, CHANNEL_COLOURS[1]).toFixed(2) +
                  ', text pixels ' + textPixelsTopLeft(screen, 1));
      }],
      ['window 1\'s triple snapshot beside window 0\'s kept layout leaves window 0\'s dewarping alone', async () => {
        const triple = await tripleOfWindowOne(page, service.port, logFile, path.join(folder, 'beside'));
        const onWindowZero = triple.calls.filter((l) => portOf(l) === windowZeroPort);
        assert.deepStrictEqual(onWindowZero, [], 'fisheye calls on window 0\'s port');
        // The media component's own road: no wait for window 0's dewarped picture (3 s at most).
        assert.ok(triple.ms < plainTripleMs + 1500, triple.ms + ' ms beside ' + plainTripleMs + ' ms without a fisheye window');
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
