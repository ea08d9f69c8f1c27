// Where the calibration views lie on the screen picture and whether a point's yellow cross shows.
'use strict';
const h = require('../../../../tests/e2e/lib/harness');

// The screen rectangle where a channel's background colour shows inside `area` (screen pixels),
// from a row in the lower half (clear of the frame's text); null when it does not show.
function channelRect(screen, area, colour) {
  const near = (x, y) => h.nearColour(screen.pixel(x, y), colour, 30);
  const row = Math.round(area.top + area.height * 0.6);
  let left = area.left;
  while (left < area.left + area.width && !near(left, row)) { ++left; }
  if (left >= area.left + area.width) { return null; }
  let right = left;
  while (right + 1 < area.left + area.width && (near(right + 1, row) || near(right + 2, row) || near(right + 4, row))) { ++right; }
  const column = Math.round(left + (right - left) * 0.9);
  let top = row;
  while (top > area.top && near(column, top - 1)) { --top; }
  let bottom = row;
  while (bottom + 1 < area.top + area.height && near(column, bottom + 1)) { ++bottom; }
  return { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// The share of the points of a cross's horizontal arm around (x, y) that show yellow.
function crossShare(screen, x, y) {
  let near = 0;
  let all = 0;
  for (let dx = -12; dx <= 12; dx += 2) {
    if (Math.abs(dx) < 3) { continue; }
    ++all;
    let found = false;
    for (let dy = -1; dy <= 1 && !found; ++dy) {
      const [red, green, blue] = screen.pixel(Math.round(x + dx), Math.round(y + dy));
      found = red > 150 && green > 150 && blue < 120;
    }
    if (found) { ++near; }
  }
  return near / all;
}

module.exports = { channelRect, crossShare };
