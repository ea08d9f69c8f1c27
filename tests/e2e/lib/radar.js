// What the radar tests share: a simulated radar (its map picture and a script of two targets, one
// that stays and one that ends), where its map shows on the screen picture and whether a target's
// marker shows there.
'use strict';
const h = require('./harness');

const MAP_PATH = '/mnt/radar/map.jpg';
const PAPER = [214, 206, 180];       // the simulated map's colour (sdkshelf/wirelink/SimDevice.cpp)
const TRACK = [0, 204, 102];         // a target's marker
// Two targets on the grid: one that stays for the whole test, one that ends with PointType 1.
const STAYING = { id: 7, at: [2048, 6144] };
const ENDING = { id: 9, at: [6144, 2048] };
const PACE_MS = 100;

// The shipped device's entry at `ip`, with the radar added.
function radarDevice(shipped, { ip }) {
  const device = shipped.devices.find((d) => d.address === ip);
  const stay = Array.from({ length: 600 }, () => [...STAYING.at, 4]);
  const end = Array.from({ length: 60 }, () => [...ENDING.at, 4]).concat([[...ENDING.at, 1]]);
  device.radar = {
    MapPara: { MapSize: { Distance: 100 } },
    'radarAdaptor.getCapsEx': { DetectionRange: 5000, DetectionAngle: 100 },
    mapPicture: { path: MAP_PATH, width: 800, height: 600 },
    targets: { paceMs: PACE_MS, tracks: [{ TrackID: STAYING.id, pace: 1, points: stay }, { TrackID: ENDING.id, pace: 1, points: end }] },
  };
  return device;
}

// The box of the screen that shows the map: the rows and columns of the video area (screen
// pixels) that mostly show its paper.
function mapOnScreen(screen, area) {
  const paper = (x, y) => h.nearColour(screen.pixel(x, y), PAPER, 30);
  const rows = [];
  for (let y = area.top; y < area.top + area.height; ++y) {
    let n = 0;
    for (let x = area.left; x < area.left + area.width; x += 4) { if (paper(x, y)) { ++n; } }
    if (n > area.width / 16) { rows.push(y); }
  }
  const columns = [];
  for (let x = area.left; x < area.left + area.width; ++x) {
    let n = 0;
    for (let y = area.top; y < area.top + area.height; y += 4) { if (paper(x, y)) { ++n; } }
    if (n > area.height / 16) { columns.push(x); }
  }
  if (rows.length === 0 || columns.length === 0) { return null; }
  return { left: columns[0], top: rows[0], width: columns[columns.length - 1] - columns[0] + 1,
           height: rows[rows.length - 1] - rows[0] + 1 };
}

// A grid point on the screen, within the map's box.
function onScreen(map, [x, y]) {
  return [Math.round(map.left + x * map.width / 8192), Math.round(map.top + y * map.height / 8192)];
}

// Whether a marker (a box outline of 6 x 6 pixels) shows round a screen point.
function markerAt(screen, [x, y]) {
  let hits = 0;
  for (let dy = -4; dy <= 4; ++dy) {
    for (let dx = -4; dx <= 4; ++dx) {
      if (h.nearColour(screen.pixel(x + dx, y + dy), TRACK, 60)) { ++hits; }
    }
  }
  return hits >= 8;
}

module.exports = { MAP_PATH, PAPER, TRACK, STAYING, ENDING, PACE_MS, radarDevice, mapOnScreen, onScreen, markerAt };
