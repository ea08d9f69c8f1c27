// "MakeReport" through the launcher as a page makes it: bad report data answers false at once and the
// launcher keeps answering; the common, object-detection and single-lane pictures are decoded here
// and read as a person would: slanted date labels wholly below the x axis and above the bottom row,
// apart from each other; every value over its own bar; every legend entry on the canvas.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const RED = [255, 0, 0];
const BLUE = [0, 0, 255];
const GREEN = [82, 196, 26];
const ORANGE = [252, 184, 55];
const AXIS_Y = 620;
const DAYS = ['2023-05-01 10:00:00', '2023-05-02 10:00:00', '2023-05-03 10:00:00'];

function colour(c) { return { red: c[0], green: c[1], blue: c[2], alpha: 1 }; }

function commonReport(change = () => {}) {
  const data = {
    reportType: 'CommonReport', nMaxData: 20, YCount: 4, RowHeader: ['Day', 'In'],
    RowInformation: DAYS.map((day, i) => ({ Day: day.slice(0, 16), In: [10, 14, 18][i] })),
    RgbColor: [colour(RED)], ShowNumber: true, title: 'Visitors',
  };
  change(data);
  return data;
}

function objectReport() {
  return {
    reportType: 'objectDetect', MaxData: 40, YCount: 4, ShowNumber: true, motorTotal: 45, nomotorTotal: 60, humanTotal: 7,
    params: { info: DAYS.map((day, i) => ({ StartTime: day, MotoVehicles: [10, 15, 20][i], NoMotoVehicles: [30, 20, 10][i] })) },
  };
}

function laneReport() {
  return {
    reportType: 'TrafficFlowLane', MaxData: 40, YCount: 4, ShowNumber: true, LaneID: 3,
    params: { info: DAYS.map((day, i) => ({ StartTime: day, Lane: 3, MotoVehicles: [20, 30, 25][i], NoMotoVehicles: 0 })) },
  };
}

// The 16-bit BMP as a grid of 8-bit channels, rows from the top.
function decode(bytes) {
  assert.strictEqual(bytes.toString('latin1', 0, 2), 'BM');
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  const offset = bytes.readUInt32LE(10);
  return {
    width, height,
    at(x, y) {
      const value = bytes.readUInt16LE(offset + (height - 1 - y) * width * 2 + x * 2);
      return [((value >> 10) & 31) << 3, ((value >> 5) & 31) << 3, (value & 31) << 3];
    },
  };
}

const isBlack = (p) => p[0] === 0 && p[1] === 0 && p[2] === 0;
const near = (p, c) => p.every((v, i) => Math.abs(v - c[i]) <= 8);

function blackIn(picture, left, top, right, bottom) {
  const found = [];
  for (let y = Math.max(0, top); y < Math.min(picture.height, bottom); ++y) {
    for (let x = Math.max(0, left); x < Math.min(picture.width, right); ++x) {
      if (isBlack(picture.at(x, y))) { found.push([x, y]); }
    }
  }
  return found;
}

// The category labels: every black pixel below the axis, grouped by the 30-degree line it lies on
// (x sin 30 + y cos 30 is the same along a text); each group's extent along the text.
function slantedLabels(picture) {
  const pixels = blackIn(picture, 0, AXIS_Y + 1, picture.width, picture.height);
  const across = (p) => p[0] * 0.5 + p[1] * Math.sqrt(3) / 2;
  const along = (p) => p[0] * Math.sqrt(3) / 2 - p[1] * 0.5;
  pixels.sort((a, b) => across(a) - across(b));
  const groups = [];
  for (const p of pixels) {
    const last = groups[groups.length - 1];
    if (last && across(p) - last.across <= 3) {
      last.pixels.push(p);
      last.across = across(p);
    } else {
      groups.push({ pixels: [p], across: across(p) });
    }
  }
  return groups.map((g) => {
    const xs = g.pixels.map((p) => p[0]);
    const ys = g.pixels.map((p) => p[1]);
    const runs = g.pixels.map(along);
    return { left: Math.min(...xs), right: Math.max(...xs), top: Math.min(...ys), bottom: Math.max(...ys),
             length: Math.max(...runs) - Math.min(...runs), thickness: Math.max(...g.pixels.map(across)) - Math.min(...g.pixels.map(across)) };
  }).sort((a, b) => a.left - b.left);
}

// The labels of 16 characters at the labels' 10 pixels (7.5 a character) run 120 pixels.
function checkSlantedLabels(picture, ticks, what) {
  const labels = slantedLabels(picture);
  assert.strictEqual(labels.length, ticks.length, what + ': one label per category, none merged into its neighbour: ' + JSON.stringify(labels));
  assert.deepStrictEqual(blackIn(picture, 0, picture.height - 1, picture.width, picture.height), [], what + ': the bottom row is clear');
  assert.deepStrictEqual(blackIn(picture, 82, AXIS_Y - 20, picture.width, AXIS_Y), [], what + ': no label reaches above the x axis');
  labels.forEach((label, i) => {
    assert.ok(label.length >= 112 && label.length <= 122, what + ': label ' + i + ' is drawn whole: ' + JSON.stringify(label));
    assert.ok(label.thickness <= 12, what + ': label ' + i + ' is one slanted line of text: ' + JSON.stringify(label));
    assert.ok(label.right >= ticks[i] - 6 && label.right <= ticks[i] + 100, what + ': label ' + i + ' ends at its category: ' + JSON.stringify(label) + ' tick ' + ticks[i]);
  });
}

// The bar of colour `c` in the category from x: its columns and its top.
function barOf(picture, x, c) {
  const columns = [];
  for (let at = x; at < x + 100; ++at) {
    if (near(picture.at(at, AXIS_Y - 2), c)) { columns.push(at); }
  }
  assert.ok(columns.length > 0, 'a bar of ' + c + ' from ' + x);
  const left = Math.min(...columns);
  const right = Math.max(...columns);
  let top = AXIS_Y - 2;
  while (top > 0 && near(picture.at((left + right) >> 1, top - 1), c)) { --top; }
  return { left, right, top };
}

function checkValueOver(picture, bar, what) {
  const label = blackIn(picture, bar.left - 15, bar.top - 24, bar.right + 16, bar.top);
  assert.ok(label.length > 10, what + ': a value label over its bar ' + JSON.stringify(bar));
  for (const [x] of label) {
    assert.ok(x >= bar.left && x <= bar.right, what + ': value pixel at x ' + x + ' within the bar ' + JSON.stringify(bar));
  }
}

// A legend entry: its swatch of colour c at the plot top + 7, on the canvas, with its text right of it.
function checkLegendEntry(picture, c, what) {
  let swatch = -1;
  for (let x = 0; x < picture.width && swatch < 0; ++x) {
    if (near(picture.at(x, 92), c) && near(picture.at(x + 9, 92), c)) { swatch = x; }
  }
  assert.ok(swatch >= 0, what + ': the legend swatch of ' + c + ' is on the canvas');
  assert.ok(blackIn(picture, swatch + 10, 80, swatch + 40, 110).length > 0, what + ': its text follows it');
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  const folder = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || '/tmp', 'report-pictures-'));
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 15000 });
    const make = (data, name, shape = 0, directions = 0) => page.call('MakeReport', {
      nTimeType: 0, nDirectionStat: directions, nShapeType: shape, pchData: JSON.stringify(data), pchPicturePath: path.join(folder, name),
    });
    ok = await h.runChecks([
      ['a display to borrow the painter from', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
      }],
      ['bad report data answers false within a second, and the launcher keeps answering', async () => {
        const bad = {
          'a negative count of ticks': commonReport((d) => { d.YCount = -1; }),
          'a count beyond the integers': commonReport((d) => { d.YCount = 3e9; }),
          'a colour as a text': commonReport((d) => { d.RgbColor[0].red = '255'; }),
          'ShowNumber "yes"': commonReport((d) => { d.ShowNumber = 'yes'; }),
          'a column name that is no text': commonReport((d) => { d.RowHeader[1] = { name: 'In' }; }),
          'a negative count': Object.assign(objectReport(), { params: { info: [{ StartTime: DAYS[0], MotoVehicles: -1 }] } }),
          'a negative total': Object.assign(objectReport(), { motorTotal: -1 }),
          'params as a text': Object.assign(laneReport(), { params: 'text' }),
          'YCount 461': commonReport((d) => { d.YCount = 461; }),
        };
        for (const [what, data] of Object.entries(bad)) {
          const started = Date.now();
          assert.strictEqual(await page.call('MakeReport', { nTimeType: 0, nDirectionStat: 0, nShapeType: 0, pchData: JSON.stringify(data),
                                                             pchPicturePath: path.join(folder, 'bad.bmp') }, 1000), false, what);
          assert.ok(Date.now() - started < 1000, what + ' answered in ' + (Date.now() - started) + ' ms');
        }
        assert.ok(!fs.existsSync(path.join(folder, 'bad.bmp')));
        assert.strictEqual(await make(commonReport((d) => { d.YCount = 460; }), 'most-ticks.bmp'), true, '460 ticks draw');
        assert.strictEqual(decode(fs.readFileSync(path.join(folder, 'most-ticks.bmp'))).width, 1060);
      }],
      ['a vehicle cell table to a ".csv" or ".xls" path answers false and writes nothing: it would be a workbook', async () => {
        const cells = { reportType: 'TrafficCar', CellFormat: { Width: 20, Height: 22 }, Data: [{ Content: ['Plate', 'Lane'] }, { Content: ['A12345', '2'] }] };
        for (const name of ['cars.csv', 'cars.xls']) {
          assert.strictEqual(await make(cells, name), false, name);
          assert.ok(!fs.existsSync(path.join(folder, name)), name);
        }
      }],
      ['the common report\'s date labels, values and legend', async () => {
        assert.strictEqual(await make(commonReport(), 'common.bmp'), true);
        const picture = decode(fs.readFileSync(path.join(folder, 'common.bmp')));
        checkSlantedLabels(picture, [80, 180, 280], 'common');
        [80, 180, 280].forEach((x, i) => checkValueOver(picture, barOf(picture, x, RED), 'common category ' + i));
        checkLegendEntry(picture, RED, 'common');
      }],
      ['the object-detection report\'s date labels, values and legend', async () => {
        assert.strictEqual(await make(objectReport(), 'objects.bmp', 0, 3), true);
        const picture = decode(fs.readFileSync(path.join(folder, 'objects.bmp')));
        checkSlantedLabels(picture, [80, 180, 280], 'objects');
        [80, 180, 280].forEach((x, i) => {
          checkValueOver(picture, barOf(picture, x, GREEN), 'motor ' + i);
          checkValueOver(picture, barOf(picture, x, ORANGE), 'non-motor ' + i);
        });
        checkLegendEntry(picture, GREEN, 'objects');
        checkLegendEntry(picture, ORANGE, 'objects');
      }],
      ['the lane-3 report\'s date labels, values and legend', async () => {
        assert.strictEqual(await make(laneReport(), 'lane.bmp'), true);
        const picture = decode(fs.readFileSync(path.join(folder, 'lane.bmp')));
        checkSlantedLabels(picture, [80, 180, 280], 'lane 3');
        [80, 180, 280].forEach((x, i) => checkValueOver(picture, barOf(picture, x, GREEN), 'lane 3 category ' + i));
        checkLegendEntry(picture, GREEN, 'lane 3');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    if (ok && !process.env.KEEP_PICTURES) { fs.rmSync(folder, { recursive: true, force: true }); } else { console.log('     the pictures stay in ' + folder); }
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
