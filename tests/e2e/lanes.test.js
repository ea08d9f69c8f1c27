// Traffic lanes end to end over the WebSocket: live video of a simulated device in the selected
// window, a lane set with two lanes whose boundaries come from data, a stop line drawn across both
// by clicks injected into the screen; the page hears the cut line per lane, answers for the lane
// without one, and the screen picture shows the boundaries and the white lines joining their ends.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { DEVICE, sourceSizeHeard } = require('./lib/live');
const { ShapePage, YELLOW, GRID, stablePictureRect, toGrid, assertGridNear, outlineShare } = require('./lib/rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;

async function click(port, x, y) {
  for (const type of ['down', 'up']) {
    const reply = await h.screenInput(port, { type, x, y, button: 'left' });
    assert.strictEqual(reply.status, 200, type + ' at ' + x + ', ' + y + ': ' + JSON.stringify(reply.json));
  }
}

// A thin line's share of samples that show a bright grey to white pixel within two rows or columns:
// the screen's JPEG softens a one-pixel line.
function whiteShare(screen, from, to) {
  let near = 0;
  const count = 20;
  const vertical = Math.abs(to[1] - from[1]) > Math.abs(to[0] - from[0]);
  for (let i = 2; i < count - 1; ++i) {
    const x = Math.round(from[0] + (to[0] - from[0]) * i / count);
    const y = Math.round(from[1] + (to[1] - from[1]) * i / count);
    let found = false;
    for (let d = -2; d <= 2 && !found; ++d) {
      const [red, green, blue] = vertical ? screen.pixel(x + d, y) : screen.pixel(x, y + d);
      found = red > 170 && green > 170 && blue > 170;
    }
    if (found) { ++near; }
  }
  return near / (count - 3);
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
    let container = '';
    let laneSet = '';
    const lanes = [];
    // Picture fractions as grid points and as screen points.
    const grid = (fx, fy) => [Math.round(fx * GRID), Math.round(fy * GRID)];
    const screenOf = ([gx, gy]) => [Math.round(rect.left + gx * rect.width / GRID), Math.round(rect.top + gy * rect.height / GRID)];
    const boundaries = [[0.2, 0.35], [0.5, 0.7]];  // x of each lane's left and right boundary
    const top = 0.3;
    const bottom = 0.8;
    ok = await h.runChecks([
      ['a simulated device live in the selected window', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        const deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 0, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
        assert.ok(player > 0, 'ConnectRealVideo answered ' + player);
        await page.until(() => (page.events.some((e) => e.event === 'RealTimeVideoStateChanged' && e.params.state === 1) ? true : undefined),
                         10000, 'the first picture');
        rect = await stablePictureRect(port, { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height }, 300, sourceSizeHeard(page.events));
      }],
      ['a lane set with two lanes of boundaries from data', async () => {
        container = await page.call('CreateVideoAnalyseContainer', {});
        assert.match(container, /^[0-9]+$/, 'container ID ' + JSON.stringify(container));
        laneSet = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'TrafficLane',
                                                                  shapeType: 'XLaneShape', markedName: 'Lanes', data: '', param: '' });
        assert.match(laneSet, /^[0-9]+$/, 'lane set ID ' + JSON.stringify(laneSet));
        const add = (markedName, data, param = '') => page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: laneSet,
                                                                                          markedName, data, param });
        for (const [left, right] of boundaries) {
          const lane = {};
          for (const [name, x] of [['LeftLane', left], ['RightLane', right]]) {
            const id = await add(name, JSON.stringify({ [name]: [grid(x, top), grid(x, bottom)] }));
            assert.match(id, /^[0-9]+$/, name + ' answered ' + JSON.stringify(id));
            lane[name] = id;
          }
          lanes.push(lane);
        }
        assert.strictEqual(await add('RightLane', JSON.stringify({ RightLane: [grid(0.9, top), grid(0.9, bottom)] })), '',
                           'a third right boundary has no lane');
        const config = JSON.parse(await page.call('GetVideoAnalyseShapeConfigData', { containerID: container, shapeID: lanes[0].LeftLane }));
        assertGridNear(config.LeftLane, [grid(0.2, top), grid(0.2, bottom)], rect, 'the left boundary as loaded');
        assert.strictEqual(await page.call('GetVideoAnalyseShapeConfigData', { containerID: container, shapeID: laneSet }), '');
      }],
      ['the screen shows the boundaries and the white lines joining their ends', async () => {
        const [left, right] = boundaries[0];
        const upperLeft = screenOf(grid(left, top));
        const upperRight = screenOf(grid(right, top));
        const lowerLeft = screenOf(grid(left, bottom));
        const lowerRight = screenOf(grid(right, bottom));
        const shown = await h.waitForScreen(port, (s) => whiteShare(s, upperLeft, upperRight) > 0.7 && whiteShare(s, lowerLeft, lowerRight) > 0.7 &&
                                                          outlineShare(s, upperLeft, lowerLeft, YELLOW) > 0.6);
        assert.ok(!shown.error, shown.error + ': the joining lines ' + whiteShare(shown, upperLeft, upperRight) + ', ' +
                                whiteShare(shown, lowerLeft, lowerRight) + ' and the left boundary ' + outlineShare(shown, upperLeft, lowerLeft, YELLOW));
        const [left2, right2] = boundaries[1];
        assert.ok(whiteShare(shown, screenOf(grid(left2, top)), screenOf(grid(right2, top))) > 0.7, 'the second lane\'s upper joining line');
        // Between the lanes nothing joins them.
        assert.ok(whiteShare(shown, screenOf(grid(right, top)), screenOf(grid(left2, top))) < 0.3, 'no line between the lanes');
      }],
      ['a stop line drawn by clicks across both lanes is cut per lane; the page answers for the lane without one', async () => {
        const stop = await page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: laneSet, markedName: 'StopLine',
                                                                 data: '', param: JSON.stringify({ leftLaneShapeID: lanes[0].LeftLane }) });
        assert.match(stop, /^[0-9]+$/, 'StopLine answered ' + JSON.stringify(stop));
        const before = page.shapeEvents().length;
        const from = screenOf(grid(0.1, 0.5));
        const to = screenOf(grid(0.8, 0.6));
        await click(port, ...from);
        await click(port, ...to);
        const events = await page.shapeEventsAfter(before, 3, 'the cut line\'s events');
        // On the drawn segment: the y of a screen x.
        const yAt = (x) => from[1] + (to[1] - from[1]) * (x - from[0]) / (to[0] - from[0]);
        const cut = (fx) => { const x = screenOf(grid(fx, 0))[0]; return toGrid(rect, x, yAt(x)); };
        assert.strictEqual(events[0].shapeID, stop);
        assert.strictEqual(events[0].curState, 3);
        assert.deepStrictEqual(events[0].eventParam, { leftLaneShapeID: lanes[0].LeftLane });
        assert.strictEqual(events[1].shapeID, '0');
        assert.strictEqual(events[1].curState, 0);
        assert.strictEqual(events[1].markedName, 'Lanes');
        assert.deepStrictEqual(events[1].eventParam, { leftLaneShapeID: lanes[1].LeftLane });
        assertGridNear(events[1].data, [cut(boundaries[1][0]), cut(boundaries[1][1])], rect, 'the second lane\'s segment');
        assert.strictEqual(events[2].shapeID, stop);
        assert.strictEqual(events[2].shapeType, 'StopLine');
        assertGridNear(events[2].data, [cut(boundaries[0][0]), cut(boundaries[0][1])], rect, 'the drawn line\'s ends on the first lane\'s boundaries');
        const second = await page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: laneSet, markedName: 'StopLine',
                                                                   data: JSON.stringify({ StopLine: events[1].data }),
                                                                   param: JSON.stringify(events[1].eventParam) });
        assert.match(second, /^[0-9]+$/, 'the second lane\'s stop line answered ' + JSON.stringify(second));
        const config = JSON.parse(await page.call('GetVideoAnalyseShapeConfigData', { containerID: container, shapeID: second }));
        assertGridNear(config.StopLine, events[1].data, rect, 'the second lane\'s stop line');
        // The drawn stop line shows over the picture along its cut.
        const a = screenOf(cut(boundaries[0][0]));
        const b = screenOf(cut(boundaries[0][1]));
        const drawn = await h.waitForScreen(port, (s) => outlineShare(s, a, b, YELLOW) > 0.6);
        assert.ok(!drawn.error, drawn.error + ': the stop line over the picture');
        assert.strictEqual(await page.call('ReleaseVideoAnalyseContainer', { containerID: container }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
