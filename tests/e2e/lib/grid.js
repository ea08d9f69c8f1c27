// Where tests look on the screen picture for a display of four windows (2 x 2) placed at the page's
// top left: the windows' cells, points in them, and each window's video picture.
'use strict';
const assert = require('assert');
const h = require('./harness');
const { CHANNEL_COLOURS, openWindows, loginDevice, waitForChannelPictures } = require('./live');

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };

// A point of window `node` of the 2 x 2 grid over `area` at fractions (fx, fy) of the window.
function pointIn(node, fx, fy, area = AREA) {
  return { x: Math.round(area.left + (node % 2 + fx) * area.width / 2),
           y: Math.round(area.top + (Math.floor(node / 2) + fy) * area.height / 2) };
}

// The cell of window `node` of a 2 x 2 grid over `area` (left, top, width, height).
function cellOf(node, area = AREA) {
  const width = Math.floor(area.width / 2);
  const height = Math.floor(area.height / 2);
  return { left: area.left + (node % 2) * width, top: area.top + Math.floor(node / 2) * height, width, height };
}

// A whole picture as a box.
function wholeScreen(picture) { return { left: 0, top: 0, width: picture.width, height: picture.height }; }

// The bounding box { left, top, right, bottom, count } (right and bottom exclusive) of the columns
// and rows of `box` (left, top, width, height) where pixels that pass `test` are dense: over a
// quarter of the most any column or row holds (and at least 3). Lines and JPEG specks of a near
// colour are too thin to count. `count` is every passing pixel; the box is empty without any.
function denseBoxOf(picture, box, test) {
  const columns = new Array(box.width).fill(0);
  const rows = new Array(box.height).fill(0);
  for (let y = 0; y < box.height; ++y) {
    for (let x = 0; x < box.width; ++x) {
      if (test(picture.pixel(box.left + x, box.top + y))) {
        ++columns[x];
        ++rows[y];
      }
    }
  }
  const span = (counts, start) => {
    const least = Math.max(3, Math.max(...counts) / 4);
    const first = counts.findIndex((n) => n >= least);
    let last = counts.length - 1;
    while (last > first && counts[last] < least) { --last; }
    return first < 0 ? [start, start] : [start + first, start + last + 1];
  };
  const [left, right] = span(columns, box.left);
  const [top, bottom] = span(rows, box.top);
  return { left, top, right, bottom, count: columns.reduce((a, b) => a + b, 0) };
}

// Window `node`'s video picture within `cell`: where its channel's background shows densely (a map
// laid over part of the picture leaves the background along its other edges).
function pictureIn(screen, cell, node) {
  return denseBoxOf(screen, cell, (p) => h.nearColour(p, CHANNEL_COLOURS[node], 30));
}

// Live video of the device's channel of its number in each of the four windows over VIDEO, once the
// screen shows them all: a player ID per window.
async function playFourChannels(page, port, deviceId) {
  const players = [];
  for (let node = 0; node < 4; ++node) {
    players[node] = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel: node, stream: 1, protocol: 0 });
    assert.ok(players[node] > 0, 'ConnectRealVideo in window ' + node + ' answered ' + players[node]);
  }
  const seen = await waitForChannelPictures(port, AREA, 20000);
  assert.ok(!seen.error, seen.error + '; shares of the channel colours: ' + seen.shares);
  return players;
}

// The page's steps to four windows over VIDEO, each showing live video of the simulated device's
// channel of its number, and the screen showing them all: { deviceId, players } (a player ID per
// window).
async function openFourLiveWindows(page, port) {
  await openWindows(page, VIDEO, 4);
  const deviceId = await loginDevice(page);
  return { deviceId, players: await playFourChannels(page, port, deviceId) };
}

module.exports = { VIDEO, PAGE_TOP, AREA, pointIn, cellOf, wholeScreen, denseBoxOf, pictureIn, playFourChannels, openFourLiveWindows };
