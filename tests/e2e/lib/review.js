// What the false-alarm review tests share: a simulated camera on loopback that serves its alarm
// record over HTTP (a crossing line from corner to corner and one target standing still), the
// record's wall-clock times as the page gives them, and where the played video and the target lie
// on the screen picture.
'use strict';
const fs = require('fs');
const path = require('path');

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

module.exports = { LINE, TARGET, PLACE, RECORD, RECORD_START_MS, PICTURE, reviewDevicesFile, realMs, targetPoint,
                   jpegSize, isBoxSize };
