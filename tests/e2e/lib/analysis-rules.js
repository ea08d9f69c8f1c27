// What the analysis-rule tests share: how much of a screen segment shows a one-pixel line of the
// rule engine, and a screen point as the engine's grid point of the picture it is drawn over.
'use strict';
const h = require('./harness');
const { GRID } = require('./rules');

const BLUE = [0, 0, 255];

// The share of points along a segment of the screen near which (two pixels either way) the colour
// shows: the engine's lines are one pixel wide, and the screen's JPEG moves and softens them.
function lineShare(screen, from, to, colour, tolerance = 50) {
  let near = 0;
  const count = 20;
  for (let i = 1; i < count; ++i) {
    const x = Math.round(from[0] + (to[0] - from[0]) * i / count);
    const y = Math.round(from[1] + (to[1] - from[1]) * i / count);
    let found = false;
    for (let dy = -2; dy <= 2 && !found; ++dy) {
      for (let dx = -2; dx <= 2 && !found; ++dx) {
        found = h.nearColour(screen.pixel(x + dx, y + dy), colour, tolerance);
      }
    }
    if (found) { ++near; }
  }
  return near / (count - 1);
}

// A screen point as the engine's grid point: the window's events and its size are those of the
// device's picture shown in it (`rect`, screen pixels).
function engineGrid(rect, [x, y]) {
  return [Math.trunc((x - rect.left) * GRID / rect.width + 0.5), Math.trunc((y - rect.top) * GRID / rect.height + 0.5)];
}

// The configuration of one crossing line between two grid points.
function crossingLine(name, first, second) {
  return JSON.stringify([{ Enable: true, Name: name, Type: 'CrossLineDetection', PtzPresetId: 0, Direction: 0, DetectLine: [first, second] }]);
}

module.exports = { BLUE, lineShare, engineGrid, crossingLine };
