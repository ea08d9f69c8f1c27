// What a window of the display shows on the screen picture, read from the simulated devices' frames:
// each channel has its own background colour, and a frame carries its device's address and channel
// as a label at its top left, drawn larger in the larger pictures (704 x 576 against 352 x 288; the
// shipped devices' pictures differ in size by device). So a window's picture tells its channel and
// whether it is a large-picture device's (the traffic camera's) or a small-picture one's (the camera's).
'use strict';
const h = require('./harness');
const { CHANNEL_COLOURS } = require('./live');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const lit = (p) => Math.max(...p) > 40;
const white = (p) => Math.min(...p) > 170;

// Window `node`'s box of a `side` x `side` grid over `area` (screen pixels), a few pixels in from
// its edges (where the display draws its borders).
function cellBox(area, side, node) {
  const width = area.width / side;
  const height = area.height / side;
  const inset = 3;
  return { left: Math.round(area.left + (node % side) * width) + inset, top: Math.round(area.top + Math.floor(node / side) * height) + inset,
           width: Math.floor(width) - 2 * inset, height: Math.floor(height) - 2 * inset };
}

// The page's video area on the screen.
async function videoArea(page) {
  const r = await page.$eval('#video', (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height }; });
  return { left: Math.round(r.left), top: Math.round(r.top) + PAGE_TOP, width: Math.round(r.width), height: Math.round(r.height) };
}

// Where the lit picture lies in `cell`: along a row low in the cell and a column near its right.
function pictureIn(screen, cell) {
  const row = Math.round(cell.top + cell.height * 0.85);
  let left = cell.left;
  while (left < cell.left + cell.width && !lit(screen.pixel(left, row))) { ++left; }
  let right = cell.left + cell.width - 1;
  while (right > left && !lit(screen.pixel(right, row))) { --right; }
  // Up and down a column near its right, as far as the picture's background reaches (above it the
  // display's grey bar with the source's size).
  const column = Math.round(left + (right - left) * 0.9);
  const background = screen.pixel(column, row);
  const inside = (y) => h.nearColour(screen.pixel(column, y), background, 30);
  let top = cell.top;
  while (top < row && !inside(top)) { ++top; }
  let bottom = cell.top + cell.height - 1;
  while (bottom > row && !inside(bottom)) { --bottom; }
  return { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// What the screen shows in `cell`: {lit} (the share of lit samples); for a lit picture its
// `channel` (the background colour most samples are near, -1 for none) and whether its label is a
// large one (`large`: white label pixels in a band below the small label's lines).
function labelOf(screen, cell) {
  const samples = [];
  for (let fy = 0.3; fy < 0.95; fy += 0.1) {
    for (let fx = 0.1; fx < 0.95; fx += 0.1) { samples.push(screen.pixel(Math.round(cell.left + fx * cell.width), Math.round(cell.top + fy * cell.height))); }
  }
  const share = samples.filter(lit).length / samples.length;
  if (share < 0.3) { return { lit: Number(share.toFixed(2)) }; }
  const picture = pictureIn(screen, cell);
  const inPicture = [];
  for (let fy = 0.6; fy < 0.95; fy += 0.05) {
    for (let fx = 0.3; fx < 0.95; fx += 0.05) { inPicture.push(screen.pixel(Math.round(picture.left + fx * picture.width), Math.round(picture.top + fy * picture.height))); }
  }
  const votes = CHANNEL_COLOURS.map((colour) => inPicture.filter((p) => h.nearColour(p, colour, 30)).length);
  const best = Math.max(...votes);
  const channel = best > inPicture.length * 0.4 ? votes.indexOf(best) : -1;
  // The second label line ("CH1") of a large picture lies at 8 to 11 % of its height, 2 to 7 % of its
  // width in; a small picture's lines end above 8 %.
  const band = { left: picture.left + Math.round(picture.width * 0.015), top: picture.top + Math.round(picture.height * 0.083),
                 width: Math.max(1, Math.round(picture.width * 0.06)), height: Math.max(1, Math.round(picture.height * 0.03)) };
  const large = h.countPixels(screen, band, white) >= 3;
  return { lit: Number(share.toFixed(2)), channel, large };
}

// Waits until every window named in `wanted` ({node: {channel, large} or {lit: false}}) shows that on
// the screen; the labels read otherwise, in the error.
async function waitForLabels(port, area, side, wanted, timeoutMs = 10000) {
  let read = {};
  const matches = (s) => {
    read = {};
    for (const [node, want] of Object.entries(wanted)) { read[node] = labelOf(s, cellBox(area, side, Number(node))); }
    return Object.entries(wanted).every(([node, want]) => (want.lit === false ? read[node].lit < 0.3
      : read[node].channel === want.channel && read[node].large === want.large));
  };
  const screen = await h.waitForScreen(port, matches, timeoutMs);
  if (screen.error && process.env.PP_LABEL_DUMP) {
    const reply = await h.httpRequest(port, { path: '/screen.jpg?t=' + Date.now() });
    require('fs').writeFileSync(process.env.PP_LABEL_DUMP + '-' + Date.now() + '.jpg', reply.body);
    console.log('DUMP area ' + JSON.stringify(area) + ' cells ' + JSON.stringify(Object.keys(wanted).map((n) => [cellBox(area, side, Number(n)), pictureIn(screen, cellBox(area, side, Number(n)))])));
  }
  if (screen.error) { throw new Error(screen.error + ': wanted ' + JSON.stringify(wanted) + ', the screen shows ' + JSON.stringify(read)); }
}

module.exports = { PAGE_TOP, cellBox, videoArea, pictureIn, labelOf, waitForLabels };
