// What the rule-shape tests share: a page session that reads the shapes' events, the mouse on the screen picture, where a window's picture lies on
// it, screen points on the 0..8191 grid of that picture, and how much of a segment shows a shape's
// outline.
'use strict';
const assert = require('assert');
const h = require('./harness');
const { CHANNEL_COLOURS } = require('./live');

const YELLOW = [255, 255, 0];
const GRID = 8191;

// One mouse event on the screen picture; anything but an accepted one fails the check.
async function mouse(port, type, x, y, button = 'left') {
  const reply = await h.screenInput(port, { type, x, y, button });
  assert.strictEqual(reply.status, 200, type + ' at ' + x + ', ' + y + ': ' + JSON.stringify(reply.json));
}

async function click(port, x, y) {
  for (const type of ['down', 'up']) { await mouse(port, type, x, y); }
}

// A press at `from`, five moves to `to` and the release there.
async function drag(port, from, to) {
  await mouse(port, 'down', from[0], from[1]);
  const steps = 5;
  for (let i = 1; i <= steps; ++i) {
    await mouse(port, 'move', Math.round(from[0] + (to[0] - from[0]) * i / steps), Math.round(from[1] + (to[1] - from[1]) * i / steps));
  }
  await mouse(port, 'up', to[0], to[1]);
}

// The screen rectangle of channel 0's picture inside `area` (screen pixels: left, top, width,
// height of the video window): where the device's background colour reaches.
function pictureRect(screen, area) {
  const near = (x, y) => h.nearColour(screen.pixel(x, y), CHANNEL_COLOURS[0], 30);
  // Low in the picture, below the frame's text; the column near its right edge, clear of the text.
  const row = Math.round(area.top + area.height * 0.85);
  let left = area.left;
  while (left < area.left + area.width && !near(left, row)) { ++left; }
  let right = area.left + area.width - 1;
  while (right > left && !near(right, row)) { --right; }
  const column = Math.round(left + (right - left) * 0.9);
  let top = area.top;
  while (top < area.top + area.height && !near(column, top)) { ++top; }
  let bottom = area.top + area.height - 1;
  while (bottom > top && !near(column, bottom)) { --bottom; }
  return { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// The window takes the source's aspect once the player has reported the source's size, which it
// learns on its once-a-second stream check: the picture's rectangle once that report is heard
// (`sourceSizeKnown`, where the caller hears the page's events) and the picture has stayed where
// it is for a second after it.
async function stablePictureRect(port, area, minWidth, sourceSizeKnown = () => true) {
  let previous = '';
  let since = Date.now();
  const screen = await h.waitForScreen(port, (s) => {
    const rect = sourceSizeKnown() ? JSON.stringify(pictureRect(s, area)) : '';
    if (rect !== previous) { previous = rect; since = Date.now(); }
    return rect !== '' && Date.now() - since > 1000 && pictureRect(s, area).width >= minWidth;
  }, 15000);
  assert.ok(!screen.error, screen.error + ': the picture at ' + previous);
  return pictureRect(screen, area);
}

// A screen point as a grid point of the picture.
function toGrid(rect, x, y) {
  return [Math.min(GRID, Math.trunc((x - rect.left) * GRID / rect.width)),
          Math.min(GRID, Math.trunc((y - rect.top) * GRID / rect.height))];
}

// Grid points equal within what a pixel of the picture's edge on the JPEG screen amounts to.
function assertGridNear(actual, expected, rect, what) {
  const slack = Math.ceil(1.5 * GRID / Math.min(rect.width, rect.height));
  assert.strictEqual(actual.length, expected.length, what + ': ' + JSON.stringify(actual));
  actual.forEach((point, i) => {
    point.forEach((value, axis) => {
      assert.ok(Math.abs(value - expected[i][axis]) <= slack,
                what + ': point ' + i + ' is ' + JSON.stringify(point) + ', expected about ' + JSON.stringify(expected[i]));
    });
  });
}

// The share of points along a segment of the screen that show the outline colour (close enough
// to tell it from the yellowish bar that moves over the device's pictures), or of another colour.
// `colour`: the colour of the outline, or a test of a pixel's colour.
function outlineShare(screen, from, to, colour = YELLOW) {
  let near = 0;
  const count = 20;
  for (let i = 1; i < count; ++i) {
    const x = Math.round(from[0] + (to[0] - from[0]) * i / count);
    const y = Math.round(from[1] + (to[1] - from[1]) * i / count);
    const pixel = screen.pixel(x, y);
    if (typeof colour === 'function' ? colour(pixel) : h.nearColour(pixel, colour, 40)) { ++near; }
  }
  return near / (count - 1);
}

// A page session that also reads the "VideoAnalyzeConfig" events the service sends of each shape.
class ShapePage extends h.PageSession {
  shapeEvents() { return this.events.filter((e) => e.event === 'VideoAnalyzeConfig').map((e) => e.params); }
  // The shape event that follows the first `count`, once it is heard.
  nextShapeEvent(count, what, timeoutMs = 5000) {
    return this.until(() => { const all = this.shapeEvents(); return all.length > count ? all[count] : undefined; }, timeoutMs, what);
  }
  // The shape events after the first `count`, once `wanted` of them are heard.
  shapeEventsAfter(count, wanted, what, timeoutMs = 5000) {
    return this.until(() => { const all = this.shapeEvents().slice(count); return all.length >= wanted ? all : undefined; }, timeoutMs, what);
  }
}

module.exports = { ShapePage, YELLOW, GRID, mouse, click, drag, pictureRect, stablePictureRect, toGrid, assertGridNear, outlineShare };
