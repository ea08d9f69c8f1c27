// Composite rules dragged onto the window's edges end to end: live video in one window, composites
// whose parts come from data, and their main part dragged by the mouse on the screen picture up to
// each edge of the window, the last pixels one at a time. After every drag each dependent part keeps
// its place relative to its main part and lies inside its extent (configurations read back), and
// the screen shows the dependents where their main part took them.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { openOneWindow, loginDevice, connectLive, firstPictureShown, sourceSizeHeard } = require('./lib/live');
const { ShapePage, GRID, YELLOW, drag, stablePictureRect } = require('./lib/rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
// The main part spans 0.3 .. 0.6 of the picture both ways; its dependents lie inside it.
const MAIN = [0.3, 0.3, 0.6, 0.6];
const PRESS = [0.55, 0.55];  // on the main part, clear of its dependents and its corners
const EDGES = ['left', 'top', 'right', 'bottom'];

const grid = (fx, fy) => [Math.round(fx * GRID), Math.round(fy * GRID)];
const rectData = (key, [l, t, r, b]) => JSON.stringify({ [key]: [grid(l, t), grid(r, b)] });
const polygonData = ([l, t, r, b]) => JSON.stringify({ Polygon: [grid(l, t), grid(r, t), grid(r, b), grid(l, b)] });
const lineData = (key, from, to) => JSON.stringify({ [key]: [grid(...from), grid(...to)] });

// The rows: a composite type, its main part and its dependents (marked name, data, param).
function userComposeRows() {
  const rows = [];
  for (const main of ['Rect', 'Polygon']) {
    for (const edge of EDGES) {
      rows.push({ name: 'UserComposeShape with a ' + main + ' main part at the ' + edge + ' edge', type: 'UserComposeShape', edge,
                  main: ['' + main, main === 'Rect' ? rectData('Rectangle', MAIN) : polygonData(MAIN), ''],
                  dependents: [['Rect', rectData('Rectangle', [0.35, 0.35, 0.45, 0.45]), '{"ShapeOperity":{"Inter":true}}'],
                               ['LineShape', lineData('LineShape', [0.3, 0.5], [0.6, 0.5]), '{"ShapeOperity":{"Cross":true}}'],
                               ['Rect', rectData('Rectangle', [0.5, 0.35, 0.55, 0.4]), '']] });
    }
  }
  return rows;
}

function otherRows() {
  const rows = EDGES.map((edge) => ({ name: 'a region with a sub-rectangle at the ' + edge + ' edge', type: 'RectAddSubRectShape', edge,
                                      main: ['DetectRegion', rectData('Rectangle', MAIN), ''],
                                      dependents: [['SubRect', rectData('Rectangle', [0.35, 0.35, 0.45, 0.45]), '']] }));
  rows.push({ name: 'a compose shape with a Polygon main part at the left edge', type: 'ComposeShape', edge: 'left',
              main: ['Polygon', polygonData(MAIN), ''], dependents: [['Rect', rectData('Rectangle', [0.35, 0.35, 0.45, 0.45]), '']] });
  rows.push({ name: 'a calibration region at the left edge', type: 'CalibrateRegion', edge: 'left',
              main: ['Polygon', polygonData(MAIN), ''], dependents: [['Vertical', lineData('Vertical', [0.4, 0.35], [0.4, 0.5]), '']] });
  return rows;
}

// A part's points from its configuration: the first list in it.
function pointsOf(config) {
  const list = Object.values(config).find((value) => Array.isArray(value));
  assert.ok(list && list.length >= 2, 'no points in ' + JSON.stringify(config));
  return list;
}

// The share of a horizontal side that shows a selected (yellow) or an unselected (blue) outline,
// within two rows of where the grid puts it (a one-pixel line and a grid point's rounding). On the
// screen's JPEG a blue line over the picture's dark blue shows as about (0, 17, 172).
const isOutline = (pixel) => h.nearColour(pixel, YELLOW, 40) || (pixel[2] >= 150 && pixel[0] <= 40 && pixel[1] <= 60);
function sideShare(screen, a, b) {
  let best = 0;
  for (let dy = -2; dy <= 2; ++dy) {
    let near = 0;
    for (let i = 1; i < 20; ++i) {
      if (isOutline(screen.pixel(Math.round(a[0] + (b[0] - a[0]) * i / 20), a[1] + dy))) { ++near; }
    }
    best = Math.max(best, near / 19);
  }
  return best;
}

function extentOf(points) {
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = new ShapePage((await h.openPageClient(WebSocket, service.port, opened)).socket);
    const port = service.port;
    let rect = null;
    const slack = () => Math.ceil(1.5 * GRID / Math.min(rect.width, rect.height));
    // Offsets between two configured points: both went through the same pixel-to-grid steps, so a
    // pixel's difference stands out.
    const offsetSlack = () => Math.ceil(0.5 * GRID / Math.min(rect.width, rect.height));
    const toScreen = ([gx, gy]) => [Math.round(rect.left + gx * rect.width / GRID), Math.round(rect.top + gy * rect.height / GRID)];
    const pixels = (gridValue, size) => gridValue * size / GRID;

    const runRow = async (row) => {
      const container = await page.call('CreateVideoAnalyseContainer', {});
      assert.match(container, /^[0-9]+$/, 'container ID ' + JSON.stringify(container));
      const composite = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'Rule', shapeType: row.type,
                                                                        markedName: 'Rule', data: '', param: '' });
      assert.match(composite, /^[0-9]+$/, row.type + ' answered ' + JSON.stringify(composite));
      const add = ([markedName, data, param]) => page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: composite,
                                                                                       markedName, data, param });
      const mainID = await add(row.main);
      assert.match(mainID, /^[0-9]+$/, 'the main part answered ' + JSON.stringify(mainID));
      const dependentIDs = [];
      for (const dependent of row.dependents) {
        const id = await add(dependent);
        assert.match(id, /^[0-9]+$/, dependent[0] + ' answered ' + JSON.stringify(id));
        dependentIDs.push(id);
      }
      const config = async (id) => pointsOf(JSON.parse(await page.call('GetVideoAnalyseShapeConfigData', { containerID: container, shapeID: id })));
      const offsets = async () => {
        const mainPoints = await config(mainID);
        const result = [];
        for (const id of dependentIDs) {
          const points = await config(id);
          result.push(points.map((p) => [p[0] - mainPoints[0][0], p[1] - mainPoints[0][1]]));
        }
        return { mainPoints, dependents: result };
      };
      const start = await offsets();
      const assertKept = async (what) => {
        const now = await offsets();
        now.dependents.forEach((points, i) => {
          points.forEach((offset, j) => {
            offset.forEach((value, axis) => {
              assert.ok(Math.abs(value - start.dependents[i][j][axis]) <= offsetSlack(),
                        what + ': dependent ' + i + ' point ' + j + ' lies ' + JSON.stringify(offset) + ' from the main part, was ' +
                        JSON.stringify(start.dependents[i][j]) + '; main part ' + JSON.stringify(now.mainPoints));
            });
          });
        });
        const [l, t, r, b] = extentOf(now.mainPoints);
        for (const id of dependentIDs) {
          for (const [x, y] of await config(id)) {
            assert.ok(x >= l - slack() && x <= r + slack() && y >= t - slack() && y <= b + slack(),
                      what + ': dependent ' + id + ' point ' + JSON.stringify([x, y]) + ' outside its main part ' + JSON.stringify([l, t, r, b]));
          }
        }
        return now;
      };
      // The pixels between the main part and the edge, and the drag's direction.
      const toEdge = (mainPoints) => {
        const [l, t, r, b] = extentOf(mainPoints);
        switch (row.edge) {
          case 'left': return { distance: pixels(l, rect.width), unit: [-1, 0] };
          case 'top': return { distance: pixels(t, rect.height), unit: [0, -1] };
          case 'right': return { distance: rect.width - pixels(r, rect.width), unit: [1, 0] };
          default: return { distance: rect.height - pixels(b, rect.height), unit: [0, 1] };
        }
      };
      // A drag of `steps` pixels towards the edge and `aside` along it.
      const dragMain = async (mainPoints, steps, aside = 0) => {
        const [l, t, r, b] = extentOf(mainPoints);
        const pressGrid = [l + (r - l) * (PRESS[0] - MAIN[0]) / (MAIN[2] - MAIN[0]), t + (b - t) * (PRESS[1] - MAIN[1]) / (MAIN[3] - MAIN[1])];
        const from = toScreen(pressGrid);
        const { unit } = toEdge(mainPoints);
        await drag(port, from, [from[0] + unit[0] * steps + Math.abs(unit[1]) * aside, from[1] + unit[1] * steps + Math.abs(unit[0]) * aside]);
        await h.sleep(100);
      };
      // Close to the edge in one drag, then a pixel at a time onto it and past it, each also a pixel along
      // the edge: the move along it goes on while the move towards it stops.
      let now = start;
      await dragMain(now.mainPoints, Math.max(0, Math.round(toEdge(now.mainPoints).distance) - 3));
      now = await assertKept('after the drag close to the ' + row.edge + ' edge');
      for (let i = 0; i < 6; ++i) {
        await dragMain(now.mainPoints, 1, 1);
        now = await assertKept('after ' + (i + 1) + ' pixel drags towards the ' + row.edge + ' edge');
      }
      const left = toEdge(now.mainPoints).distance;
      assert.ok(left <= 2, 'the main part stays ' + left + ' pixels from the ' + row.edge + ' edge');
      // On the screen the first dependent's top side shows where its configuration puts it.
      const [dl, dt, dr] = extentOf(await config(dependentIDs[0]));
      const a = toScreen([dl, dt]);
      const b = toScreen([dr, dt]);
      if (b[0] - a[0] > 10) {
        const shown = await h.waitForScreen(port, (s) => sideShare(s, a, b) > 0.6);
        assert.ok(!shown.error, shown.error + ': the dependent\'s top side from ' + a + ' to ' + b + ': ' + sideShare(shown, a, b));
      }
      assert.strictEqual(await page.call('ReleaseVideoAnalyseContainer', { containerID: container }), true);
    };

    const checks = [
      ['a simulated device live in the window', async () => {
        await openOneWindow(page, VIDEO);
        const deviceId = await loginDevice(page);
        await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        rect = await stablePictureRect(port, { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height }, 300,
                                       sourceSizeHeard(page.events));
      }],
    ];
    for (const row of [...userComposeRows(), ...otherRows()]) {
      checks.push([row.name + ': the dependents stay with the main part', () => runRow(row)]);
    }
    ok = await h.runChecks(checks);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
