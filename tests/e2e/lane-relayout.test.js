// A lane set's window-edge lines end to end: live video in one window, a lane whose right boundary
// stops above the lines drawn below it, and lane lines drawn by clicks on the screen picture at the
// window's first size and after "ResizeVideoByDoc" made it 960 x 600 and then 480 x 360. Each time a
// line short of the window's right edge is refused, one drawn to the picture's last pixel column ends
// on the edge line there, and one drawn across the right boundary ends on it (configurations read back).
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { openOneWindow, loginDevice, connectLive, firstPictureShown, sourceSizeHeard } = require('./lib/live');
const { ShapePage, GRID, click, stablePictureRect, toGrid, assertGridNear } = require('./lib/rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const PAGE_TOP = 80;
const SIZES = [{ width: 640, height: 480 }, { width: 960, height: 600 }, { width: 480, height: 360 }];
// Two lane line kinds for each size: one refused and then drawn to the edge, one drawn to the boundary.
const KINDS = [['StopLine', 'DetectLine'], ['ForLine', 'MiddleLine'], ['BackLine', 'StayBoundaryLine']];
const LEFT = 0.6;
const RIGHT = 0.9;
const RIGHT_BOTTOM = 0.45;  // the right boundary's lower end: the lines below it meet the window's edge

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = new ShapePage((await h.openPageClient(WebSocket, service.port, opened)).socket);
    const port = service.port;
    let rect = null;
    let container = '';
    let laneSet = '';
    let left = '';
    const grid = (fx, fy) => [Math.round(fx * GRID), Math.round(fy * GRID)];
    const screenAt = (fx, fy) => [Math.round(rect.left + fx * (rect.width - 1)), Math.round(rect.top + fy * (rect.height - 1))];
    const add = (markedName, data, param = '') => page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: laneSet,
                                                                                      markedName, data, param });
    const config = async (id) => {
      const text = await page.call('GetVideoAnalyseShapeConfigData', { containerID: container, shapeID: id });
      return text === '' ? {} : JSON.parse(text);
    };
    const measure = async (size) => {
      rect = await stablePictureRect(port, { left: 0, top: PAGE_TOP, width: size.width, height: size.height }, size.width / 2,
                                     sourceSizeHeard(page.events));
    };
    // Two clicks; the ends the lane line took (none when it was refused).
    const drawLine = async (id, kind, from, to) => {
      await click(port, ...from);
      await click(port, ...to);
      await h.sleep(300);
      return (await config(id))[kind] || [];
    };
    const checks = [
      ['a simulated device live in the window', async () => {
        await openOneWindow(page, { left: 0, top: 0, ...SIZES[0] });
        const deviceId = await loginDevice(page);
        await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        await measure(SIZES[0]);
      }],
      ['a lane set whose lane has a right boundary only in its upper half', async () => {
        container = await page.call('CreateVideoAnalyseContainer', {});
        laneSet = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'TrafficLane',
                                                                  shapeType: 'XLaneShape', markedName: 'Lanes', data: '', param: '' });
        assert.match(laneSet, /^[0-9]+$/, 'lane set ID ' + JSON.stringify(laneSet));
        left = await add('LeftLane', JSON.stringify({ LeftLane: [grid(LEFT, 0.1), grid(LEFT, 0.95)] }));
        assert.match(left, /^[0-9]+$/, 'LeftLane answered ' + JSON.stringify(left));
        const right = await add('RightLane', JSON.stringify({ RightLane: [grid(RIGHT, 0.1), grid(RIGHT, RIGHT_BOTTOM)] }));
        assert.match(right, /^[0-9]+$/, 'RightLane answered ' + JSON.stringify(right));
      }],
    ];
    SIZES.forEach((size, step) => {
      const [edgeKind, boundaryKind] = KINDS[step];
      // Each size's lines at heights of their own, clear of the lines drawn before.
      const edgeY = 0.65 + 0.1 * step;
      const boundaryY = 0.15 + 0.1 * step;
      const name = size.width + ' x ' + size.height;
      if (step > 0) {
        checks.push(['"ResizeVideoByDoc" ' + name, async () => {
          assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, ...size }), true);
          await measure(size);
          const boundary = await config(left);
          assertGridNear(boundary.LeftLane, [grid(LEFT, 0.1), grid(LEFT, 0.95)], rect, 'the left boundary after the relayout');
        }]);
      }
      checks.push(['at ' + name + ' a line short of the right edge is refused; one to the last pixel column ends on the edge line', async () => {
        const id = await add(edgeKind, '', JSON.stringify({ leftLaneShapeID: left }));
        assert.match(id, /^[0-9]+$/, edgeKind + ' answered ' + JSON.stringify(id));
        const refused = await drawLine(id, edgeKind, screenAt(0.5, edgeY - 0.05), screenAt(0.85, edgeY));
        assert.strictEqual(refused.length, 0, 'the short line took ' + JSON.stringify(refused));
        const lastColumn = rect.left + rect.width - 1;
        const from = screenAt(0.5, edgeY);
        const ends = await drawLine(id, edgeKind, from, [lastColumn, from[1]]);
        assert.strictEqual(ends.length, 2, 'the line to the edge took ' + JSON.stringify(ends));
        assertGridNear(ends, [grid(LEFT, edgeY), toGrid(rect, lastColumn, from[1])], rect, 'the line ends on the left boundary and the edge line');
      }]);
      checks.push(['at ' + name + ' a line across the right boundary ends on it', async () => {
        const id = await add(boundaryKind, '', JSON.stringify({ leftLaneShapeID: left }));
        assert.match(id, /^[0-9]+$/, boundaryKind + ' answered ' + JSON.stringify(id));
        const from = screenAt(0.5, boundaryY);
        const ends = await drawLine(id, boundaryKind, from, screenAt(0.97, boundaryY));
        assert.strictEqual(ends.length, 2, 'the line across the lane took ' + JSON.stringify(ends));
        assertGridNear(ends, [grid(LEFT, boundaryY), grid(RIGHT, boundaryY)], rect, 'the line ends on both boundaries');
      }]);
    });
    ok = await h.runChecks(checks);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
