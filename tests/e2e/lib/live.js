// What the live-video tests share: the page's steps to one window with the simulated device live
// in it, the device's frame colours and where a window of a 2 x 2 display shows them on the
// screen picture.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

// One background per channel (sdkshelf/wirelink/FramePainter.cpp).
const CHANNEL_COLOURS = [[24, 64, 120], [110, 40, 40], [30, 100, 50], [100, 80, 20]];
const DEVICE = { ip: '192.168.1.108', svrPort: 37777, userName: 'admin', password: 'admin123', rtspPort: 554, protocol: 'TCP' };

// The page's first steps: the plugin window over `video` (page pixels) with a display of `count`
// windows.
async function openWindows(page, video, count) {
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('ResizeVideoByDoc', video), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: count }), true);
}

// The first steps to a display of one window.
function openOneWindow(page, video) { return openWindows(page, video, 1); }

// Logs in to the device (the simulated one by default); its ID.
async function loginDevice(page, device = DEVICE) {
  const deviceId = await page.call('LoginDevice', device);
  assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
  return deviceId;
}

// Live video of the device's first channel in window 0; the player's ID.
async function connectLive(page, deviceId) {
  const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 0, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
  assert.ok(player > 0, 'ConnectRealVideo answered ' + player);
  return player;
}

// A condition for a page's wait: true once `events` hold the first live picture's
// "RealTimeVideoStateChanged" (state 1).
function firstPictureShown(events) {
  return () => (events.some((e) => e.event === 'RealTimeVideoStateChanged' && e.params.state === 1) ? true : undefined);
}

// Whether the page has heard the size of a live source ("ResolutionChange"): the window takes the
// source's aspect from it.
function sourceSizeHeard(events) {
  return () => events.some((e) => e.event === 'ResolutionChange');
}

// The share of sample points of window `node` of a 2 x 2 grid laid over `area` (screen pixels:
// left, top, width, height) whose colour is near `colour`. The text and the moving bar of the
// frames cover the rest.
function shareOfColour(screen, area, node, colour) {
  const cellWidth = area.width / 2;
  const cellHeight = area.height / 2;
  const left = area.left + (node % 2) * cellWidth;
  const top = area.top + Math.floor(node / 2) * cellHeight;
  let near = 0;
  let all = 0;
  for (let fy = 0.3; fy < 0.95; fy += 0.1) {
    for (let fx = 0.1; fx < 0.95; fx += 0.1) {
      ++all;
      const pixel = screen.pixel(Math.round(left + fx * cellWidth), Math.round(top + fy * cellHeight));
      if (h.nearColour(pixel, colour, 30)) { ++near; }
    }
  }
  return near / all;
}

// Waits until every window of the 2 x 2 grid shows its channel's colour; the shares otherwise.
async function waitForChannelPictures(port, area, timeoutMs = 10000) {
  const shares = (s) => [0, 1, 2, 3].map((n) => shareOfColour(s, area, n, CHANNEL_COLOURS[n]));
  const screen = await h.waitForScreen(port, (s) => shares(s).every((share) => share > 0.4), timeoutMs);
  return { error: screen.error, shares: shares(screen).map((share) => share.toFixed(2)) };
}

// Where the live or played video of channel 0 lies within `area` (screen pixels): from the
// channel's background on a row low in the area and a column in its right half (the text and the
// bar of the frames lie elsewhere).
function findWindow(screen, area) {
  const y = area.top + Math.round(area.height * 0.75);
  const lit = (x, row) => h.nearColour(screen.pixel(x, row), CHANNEL_COLOURS[0], 40);
  let left = area.left;
  while (left < area.left + area.width - 1 && !lit(left, y)) { ++left; }
  let right = area.left + area.width - 1;
  while (right > left && !lit(right, y)) { --right; }
  const x = Math.round(left + 0.9 * (right - left));
  let top = area.top;
  while (top < area.top + area.height - 1 && !lit(x, top)) { ++top; }
  let bottom = area.top + area.height - 1;
  while (bottom > top && !lit(x, bottom)) { --bottom; }
  return { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// Whether a pixel within 3 of (x, y) is near `colour`.
function nearAround(screen, x, y, colour, tolerance) {
  for (let dy = -3; dy <= 3; ++dy) {
    for (let dx = -3; dx <= 3; ++dx) {
      if (h.nearColour(screen.pixel(Math.round(x + dx), Math.round(y + dy)), colour, tolerance)) { return true; }
    }
  }
  return false;
}

// The share of points along the window's diagonal that show a line in `colour`.
function lineShare(screen, win, colour) {
  let hits = 0;
  let all = 0;
  for (let f = 0.05; f < 0.96; f += 0.05) {
    ++all;
    if (nearAround(screen, win.left + f * (win.width - 1), win.top + f * (win.height - 1), colour, 110)) { ++hits; }
  }
  return hits / all;
}

// The shipped devices file with a copy of DEVICE's camera at `ip` (the same records and events),
// written into `folder`; `change(camera)` may alter the camera before it is copied. Its path.
function devicesWithCopy(out, folder, ip, serialNumber, change = () => {}) {
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  change(camera);
  devices.devices.push(Object.assign({}, camera, { address: ip, serialNumber }));
  const file = path.join(folder, 'devices.json');
  fs.writeFileSync(file, JSON.stringify(devices));
  return file;
}

module.exports = { CHANNEL_COLOURS, DEVICE, devicesWithCopy, openWindows, openOneWindow, loginDevice, connectLive, firstPictureShown, sourceSizeHeard, shareOfColour,
                   waitForChannelPictures, findWindow, nearAround, lineShare };
