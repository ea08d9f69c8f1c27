// What the fisheye end-to-end tests read off the simulated screen: the test scene's eight sectors
// (sdkshelf/streamformat/FisheyeLens.cpp, 0 just right of straight up, clockwise), each in a bright
// and a darker ring shade, and the boxes and runs of them a dewarped picture shows.
'use strict';

const SECTORS = [[230, 20, 20], [240, 140, 0], [230, 230, 0], [20, 200, 20], [0, 220, 220], [30, 60, 240],
                 [140, 40, 220], [240, 0, 160]];
const DARK = SECTORS.map((c) => c.map((v) => Math.floor(v * 0.5)));

// The sector a screen colour shows, -1 for black or grey.
function sectorOf([r, g, b]) {
  if (Math.max(r, g, b) - Math.min(r, g, b) < 40) { return -1; }
  let best = -1;
  let bestDistance = 0;
  SECTORS.forEach((colour, k) => {
    for (const c of [colour, DARK[k]]) {
      const d = (r - c[0]) ** 2 + (g - c[1]) ** 2 + (b - c[2]) ** 2;
      if (best < 0 || d < bestDistance) { best = k; bestDistance = d; }
    }
  });
  return best;
}

// The box of the screen area that shows the scene (its coloured pixels).
function sceneBox(screen, area = { left: 0, top: 0, width: 900, height: 800 }) {
  let left = Infinity; let top = Infinity; let right = -1; let bottom = -1;
  const yEnd = Math.min(screen.height, area.top + area.height);
  const xEnd = Math.min(screen.width, area.left + area.width);
  for (let y = area.top; y < yEnd; y += 2) {
    for (let x = area.left; x < xEnd; x += 2) {
      if (sectorOf(screen.pixel(x, y)) >= 0) {
        left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
  }
  return right < 0 ? null : { left, top, right, bottom, width: right - left + 1, height: bottom - top + 1 };
}

// The sectors along a row of a box, each run once.
function sectorsAlong(screen, box, y) {
  const runs = [];
  for (let x = box.left; x <= box.right; ++x) {
    const k = sectorOf(screen.pixel(x, y));
    if (k >= 0 && runs[runs.length - 1] !== k) { runs.push(k); }
  }
  return runs;
}

// The point of a circle picture in the box where the lens looks at `thetaDegrees` from its axis
// and the bearing `bearingDegrees`.
function circlePoint(box, bearingDegrees, thetaDegrees) {
  const r = (Math.min(box.width, box.height) / 2) * thetaDegrees / 90;
  const b = bearingDegrees * Math.PI / 180;
  return { x: Math.round(box.left + box.width / 2 + r * Math.sin(b)), y: Math.round(box.top + box.height / 2 - r * Math.cos(b)) };
}

// Whether the box shows the circle: the sectors round its centre in bearing order.
function circleIn(screen, box) {
  return SECTORS.every((colour, k) => {
    const p = circlePoint(box, (k + 0.5) * 45, 54);
    return sectorOf(screen.pixel(p.x, p.y)) === k;
  });
}

// The sector at the middle of a box.
function sectorAtMiddle(screen, box) {
  return sectorOf(screen.pixel(Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)));
}

module.exports = { SECTORS, sectorOf, sceneBox, sectorsAlong, circlePoint, circleIn, sectorAtMiddle };
