// Where the heat-map tests look on the screen picture (the four windows of tests/e2e/lib/grid.js),
// the colours only a heat map makes, and the steps those tests take on a page.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('../../../../../tests/e2e/lib/harness');
const { VIDEO, PAGE_TOP, AREA, pointIn, cellOf, wholeScreen, denseBoxOf, pictureIn } = require('../../../../../tests/e2e/lib/grid');

// The hot end of the ramp laid over a frame: red high, green and blue low. The frames show their
// channel's background, white text and a yellow marker (250, 200, 40); none of them passes, nor
// does a JPEG edge between them.
function isMapOnly(pixel) { return pixel[0] > 175 && pixel[1] < 70 && pixel[2] < 60; }

// A 24- or 32-bit bitmap file's bytes as a picture: { width, height, bits, complete,
// pixel(x, y) -> [r, g, b] }, rows counted from the top.
function bitmapPicture(bytes) {
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  const bits = bytes.readUInt16LE(28);
  const offset = bytes.readUInt32LE(10);
  const stride = Math.floor((width * bits / 8 + 3) / 4) * 4;
  const pixel = (x, y) => {
    const i = offset + (height - 1 - y) * stride + x * bits / 8;
    return [bytes[i + 2], bytes[i + 1], bytes[i]];
  };
  return { width, height, bits, complete: bytes.length >= offset + stride * height, pixel };
}

// Where the map-only colour lies in a saved map, as fractions of the picture.
function mapFractions(bitmap) {
  const found = denseBoxOf(bitmap, wholeScreen(bitmap), isMapOnly);
  return { left: found.left / bitmap.width, top: found.top / bitmap.height,
           right: found.right / bitmap.width, bottom: found.bottom / bitmap.height, count: found.count };
}

// How a map whose map-only colour lies at `fractions` of its picture shows over window `node`
// laid out in `cell`: { ok, picture, map, expected }. It is ok when the screen's map-only colour
// (searched on the whole screen) lies where those fractions of the window's picture are, within
// `slack` pixels on every side.
function mapOverWindow(screen, cell, node, fractions, slack = 3) {
  const picture = pictureIn(screen, cell, node);
  const map = denseBoxOf(screen, wholeScreen(screen), isMapOnly);
  const width = picture.right - picture.left;
  const height = picture.bottom - picture.top;
  const expected = { left: picture.left + fractions.left * width, top: picture.top + fractions.top * height,
                     right: picture.left + fractions.right * width, bottom: picture.top + fractions.bottom * height };
  const ok = picture.count > 0 && map.count > 0 &&
             ['left', 'top', 'right', 'bottom'].every((side) => Math.abs(map[side] - expected[side]) <= slack);
  return { ok, picture, map, expected };
}

function describe(seen) {
  const r = (b) => '(' + [b.left, b.top, b.right, b.bottom].map((v) => Math.round(v)).join(', ') + ')';
  return 'map-only colour at ' + r(seen.map) + ' (' + seen.map.count + ' px), expected ' + r(seen.expected) +
         ' over the picture ' + r(seen.picture);
}

// The steps of the heat-map tests on a page (a PageSession) over the four live windows of the
// launcher on `port`; saved maps go to `folder`.
function mapSteps(port, page, folder) {
  const selected = () => { const all = page.eventsNamed('SelectedView'); return all.length ? all[all.length - 1].nodeIndex : -1; };
  // Window `node` selected by a click on it, as a user selects it.
  const select = async (node) => {
    if (selected() === node) { return; }
    const point = pointIn(node, 0.5, 0.8);
    await h.screenInput(port, { type: 'down', x: point.x, y: point.y, button: 'left' });
    await h.screenInput(port, { type: 'up', x: point.x, y: point.y, button: 'left' });
    await page.until(() => (selected() === node ? true : undefined), undefined, 'window ' + node + ' selected');
  };
  const mapOnlyCount = (s) => h.countPixels(s, wholeScreen(s), isMapOnly);
  // Waits until the map-only colour lies over window `node`'s picture, laid out in the cell that
  // `cellOfScreen(screen)` gives, as `fractions` say.
  const expectMapOver = async (node, cellOfScreen, fractions, when) => {
    const seen = (s) => mapOverWindow(s, cellOfScreen(s), node, fractions);
    const screen = await h.waitForScreen(port, (s) => seen(s).ok, 10000);
    assert.ok(!screen.error, 'window ' + node + ' ' + when + ': ' + describe(seen(screen)));
  };
  const expectNoMap = async (what) => {
    const screen = await h.waitForScreen(port, (s) => mapOnlyCount(s) === 0, 10000);
    assert.ok(!screen.error, what + ': ' + mapOnlyCount(screen) + ' pixels of the map-only colour');
  };
  // "SaveHeatMap" into `name`: the bitmap written.
  const saveMap = async (name) => {
    const target = path.join(folder, name);
    assert.strictEqual(await page.call('SaveHeatMap', { filePath: target }), true);
    const bitmap = bitmapPicture(fs.readFileSync(target));
    assert.ok(bitmap.width > 0 && bitmap.height > 0 && bitmap.complete, 'a ' + bitmap.width + ' x ' + bitmap.height + ' picture');
    return bitmap;
  };
  // Double clicks on window `node` into full screen and back (the display's whole grid over the
  // screen); `check(cellOfScreen, when)` runs in each layout.
  const fullScreenAndBack = async (node, check) => {
    const inWindow = pointIn(node, 0.7, 0.8);
    await h.screenInput(port, { type: 'dblclick', x: inWindow.x, y: inWindow.y, button: 'left' });
    await check((s) => cellOf(node, wholeScreen(s)), 'in full screen');
    const inFullWindow = pointIn(node, 0.7, 0.8, wholeScreen(await h.screenPicture(port)));
    await h.screenInput(port, { type: 'dblclick', x: inFullWindow.x, y: inFullWindow.y, button: 'left' });
    await check(() => cellOf(node), 'after full screen and back');
  };
  // The map shown over window `node` (with the heat map on): where it belongs before any double
  // click, in full screen and back, with one window shown (where window 0 alone shows) and after
  // four are shown again.
  const mapFollowsLayouts = async (node, fractions) => {
    await expectMapOver(node, () => cellOf(node), fractions, 'before any double click');
    await fullScreenAndBack(node, (cellOfScreen, when) => expectMapOver(node, cellOfScreen, fractions, when));
    assert.strictEqual(await page.call('ShowViews', { viewNum: 1, beginIndex: 0, mode: 1 }), true);
    if (node === 0) {
      await expectMapOver(node, () => AREA, fractions, 'as the one window shown');
    } else {
      await expectNoMap('window ' + node + ' hidden by one window shown');
    }
    assert.strictEqual(await page.call('ShowViews', { viewNum: 4, beginIndex: 0, mode: 1 }), true);
    await expectMapOver(node, () => cellOf(node), fractions, 'after 4 -> 1 -> 4 windows');
  };
  return { select, mapOnlyCount, expectMapOver, expectNoMap, saveMap, fullScreenAndBack, mapFollowsLayouts };
}

module.exports = { VIDEO, PAGE_TOP, AREA, pointIn, cellOf, wholeScreen, isMapOnly, denseBoxOf, pictureIn, bitmapPicture,
                   mapFractions, mapOverWindow, describe, mapSteps };
