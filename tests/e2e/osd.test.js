// The stream-carried on-screen display end to end, as a person watching live video sees it: a
// simulated camera whose channel 1 sends pictures of encoding 13 with text records shows the texts
// in white with a black shadow over the live video in the screen picture; channel 2 sends the same
// texts as display items and shows them too; channel 3 sends texts with pictures of another encoding
// and shows none. The page only logs in and connects the video: the display works by itself.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { CHANNEL_COLOURS, DEVICE, openOneWindow, loginDevice } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const PICTURE = { width: 352, height: 288 };
// A block of text in video pixels, clear of what the camera paints itself (address, channel, clock,
// frame number, moving bar).
const TEXT = { text: 'OSD\nOSD', x: 110, y: 50, size: 30, align: 0 };
const TEXT_BOX = { x: 110, y: 50, width: 70, height: 60 };
const HIDDEN_BOX = { x: 10, y: 200, width: 100, height: 40 };

// Where the video lies on the screen (the display keeps the picture's proportions): from the
// channel's background on a row low in the picture and a column in the right half.
function findWindow(screen, colour) {
  const y = PAGE_TOP + VIDEO.top + Math.round(VIDEO.height * 0.75);
  const lit = (x, row) => h.nearColour(screen.pixel(x, row), colour, 40);
  let left = VIDEO.left;
  while (left < VIDEO.left + VIDEO.width - 1 && !lit(left, y)) { ++left; }
  let right = VIDEO.left + VIDEO.width - 1;
  while (right > left && !lit(right, y)) { --right; }
  const x = Math.round(left + 0.9 * (right - left));
  let top = PAGE_TOP + VIDEO.top;
  while (top < PAGE_TOP + VIDEO.top + VIDEO.height - 1 && !lit(x, top)) { ++top; }
  let bottom = PAGE_TOP + VIDEO.top + VIDEO.height - 1;
  while (bottom > top && !lit(x, bottom)) { --bottom; }
  return { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// The shares of white and of near-black pixels in a box (video pixels) of the window.
function textShares(screen, win, box = TEXT_BOX) {
  const sx = win.width / PICTURE.width;
  const sy = win.height / PICTURE.height;
  let white = 0;
  let dark = 0;
  let all = 0;
  for (let y = box.y; y < box.y + box.height; y += 1) {
    for (let x = box.x; x < box.x + box.width; x += 1) {
      const [r, g, b] = screen.pixel(Math.round(win.left + x * sx), Math.round(win.top + y * sy));
      ++all;
      if (r > 200 && g > 200 && b > 200) { ++white; }
      if (r + g + b < 90) { ++dark; }
    }
  }
  return { white: white / all, dark: dark / all };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'osd-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  const stream = Object.assign({ frameRate: 25, quality: 90 }, PICTURE);
  camera.streams = { main: stream, extra1: stream };
  camera.osd = [
    { channel: 0, texts: [TEXT] },
    { channel: 1, form: 'items', texts: [TEXT, { text: 'hidden', x: 10, y: 200, size: 30, shown: false }] },
    { channel: 2, encoding: 4, texts: [TEXT] },
  ];
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened);
    let deviceId = 0;
    let player = 0;
    let shares = null;
    let win = null;
    const watch = async (channel) => {
      if (player > 0) { assert.strictEqual(await page.call('ClosePlayer', { playerID: player }), true); }
      player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 0, viewIndex: 0, channel, stream: 1, protocol: 0 });
      assert.ok(player > 0, 'ConnectRealVideo answered ' + player);
    };
    // Waits for the channel's picture with or without the text over it; answers that picture.
    const expectText = async (channel, shown) => {
      const screen = await h.waitForScreen(service.port, (s) => {
        win = findWindow(s, CHANNEL_COLOURS[channel]);
        if (win.width < VIDEO.width / 2) { return false; }
        shares = textShares(s, win);
        return shown ? shares.white > 0.08 && shares.dark > 0.01 : shares.white < 0.01 && shares.dark < 0.01;
      }, 15000);
      assert.ok(!screen.error, screen.error + ': ' + JSON.stringify({ shares, win }));
      return screen;
    };
    ok = await h.runChecks([
      ['one window, logged in to the camera', async () => {
        await openOneWindow(page, VIDEO);
        deviceId = await loginDevice(page);
      }],
      ['text records of an encoding-13 stream show in white with a black shadow over the live video', async () => {
        await watch(0);
        await expectText(0, true);
      }],
      ['display items show too, the one without its shown bit does not', async () => {
        await watch(1);
        // In the very frame that shows the other item: a picture taken later may fall in the moment
        // the window repaints without video (the background picture is hidden at the first frames).
        const frame = await expectText(1, true);
        const hidden = textShares(frame, win, HIDDEN_BOX);
        assert.ok(hidden.white < 0.01, 'the hidden item shows: ' + JSON.stringify(hidden));
      }],
      ['texts of a stream of another encoding are not shown', async () => {
        await watch(2);
        await expectText(2, false);
        // Not at the first frames only: the camera sends its texts with every frame.
        const until = Date.now() + 1500;
        while (Date.now() < until) {
          const screen = await h.screenPicture(service.port);
          const shown = findWindow(screen, CHANNEL_COLOURS[2]);
          // A picture taken while the window repaints without video has no channel to read.
          if (shown.width >= VIDEO.width / 2) {
            shares = textShares(screen, shown);
            assert.ok(shares.white < 0.01, 'the texts show: ' + JSON.stringify({ shares, shown }));
          }
          await h.sleep(100);
        }
      }],
      ['closing the player', async () => {
        assert.strictEqual(await page.call('ClosePlayer', { playerID: player }), true);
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
