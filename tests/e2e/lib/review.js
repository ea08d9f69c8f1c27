// What the false-alarm review tests share: a simulated camera on loopback that serves its alarm
// record over HTTP (a crossing line from corner to corner and one target standing still), the
// record's wall-clock times as the page gives them, and where the played video and the target lie
// on the screen picture.
'use strict';
const fs = require('fs');
const path = require('path');
const h = require('./harness');
const { CHANNEL_COLOURS } = require('./live');

const LINE = [0, 255, 0];  // pen 1
const TARGET = 42;
const PLACE = [2000, 2000, 600, 600];  // the target's grid centre and half sizes
const RECORD = { start: '2026-03-14 10:00:00', end: '2026-03-14 10:00:40', file: '/mnt/sd/alarm/20260314_100000.dav' };
// The record's first frame as the frames carry it: local wall-clock time in ms.
const RECORD_START_MS = new Date(2026, 2, 14, 10, 0, 0).getTime();
const PICTURE = { width: 352, height: 288 };

// The install's devices file plus the review camera at 127.0.0.1:port; answers the file's path.
function reviewDevicesFile(out, folder, port) {
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  devices.devices.push({
    address: '127.0.0.1', port, httpFiles: true, serialNumber: 'SIM-REVIEW', channels: 1,
    user: 'admin', password: 'admin123',
    streams: { main: { width: PICTURE.width, height: PICTURE.height, frameRate: 25, quality: 80 } },
    records: [{ channel: 0, start: RECORD.start, end: RECORD.end, file: RECORD.file }],
    analysis: [{
      channel: 0,
      rules: { VideoAnalyseRule: [{ Class: 'Normal', Type: 'CrossLineDetection', Name: 'corner', Enable: true,
                                    Config: { DetectLine: [[0, 0], [8191, 8191]] } }] },
      targets: [{ after: 0, event: 'appear', object: TARGET, class: 1, box: PLACE }],
    }],
  });
  const file = path.join(folder, 'devices.json');
  fs.writeFileSync(file, JSON.stringify(devices));
  return file;
}

// A time of the record as a JSON real ("...5" keeps it one: the component cuts it to the ms).
function realMs(offsetMs) { return RECORD_START_MS + offsetMs + 0.5; }

// Where the video lies on the screen: from the channel's background on a row low in the area and a
// column in its right half (the text and the bar of the frames lie elsewhere).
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

function near(screen, x, y, colour, tolerance) {
  for (let dy = -3; dy <= 3; ++dy) {
    for (let dx = -3; dx <= 3; ++dx) {
      if (h.nearColour(screen.pixel(Math.round(x + dx), Math.round(y + dy)), colour, tolerance)) { return true; }
    }
  }
  return false;
}

// The share of points along the window's diagonal that show the rule's line.
function lineShare(screen, win) {
  let hits = 0;
  let all = 0;
  for (let f = 0.05; f < 0.96; f += 0.05) {
    ++all;
    if (near(screen, win.left + f * (win.width - 1), win.top + f * (win.height - 1), LINE, 110)) { ++hits; }
  }
  return hits / all;
}

// The screen point of the target's centre.
function targetPoint(win) {
  return { x: Math.round(win.left + (PLACE[0] / 8191) * (win.width - 1)), y: Math.round(win.top + (PLACE[1] / 8191) * (win.height - 1)) };
}

// A JPEG's size from its frame header.
function jpegSize(bytes) {
  for (let i = 2; i + 9 < bytes.length;) {
    if (bytes[i] !== 0xff) { return null; }
    const marker = bytes[i + 1];
    const length = bytes.readUInt16BE(i + 2);
    if (marker >= 0xc0 && marker <= 0xc3) { return { width: bytes.readUInt16BE(i + 7), height: bytes.readUInt16BE(i + 5) }; }
    i += 2 + length;
  }
  return null;
}

// The box's size in picture pixels, within the room the scaling through whole window pixels leaves
// (the smaller the window, the more room: `room` pixels).
function isBoxSize(size, room = 4) {
  const width = (2 * PLACE[2] * PICTURE.width) / 8191;
  const height = (2 * PLACE[3] * PICTURE.height) / 8191;
  return Boolean(size) && Math.abs(size.width - width) <= room && Math.abs(size.height - height) <= room;
}

module.exports = { LINE, TARGET, PLACE, RECORD, RECORD_START_MS, PICTURE, reviewDevicesFile, realMs, findWindow,
                   lineShare, targetPoint, jpegSize, isBoxSize };
