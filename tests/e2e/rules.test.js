// Rule shapes end to end, as a page does it over the WebSocket: live video of a simulated device in
// the selected window, a container for it, a rectangle and a polygon drawn with the mouse on the
// screen picture, their "VideoAnalyzeConfig" events and configurations on the 0..8191 grid, and
// the yellow outlines over the device's picture; a detection region with a sub-rectangle drawn
// part by part.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { CHANNEL_COLOURS, openOneWindow, loginDevice, connectLive, firstPictureShown, sourceSizeHeard } = require('./lib/live');
const { ShapePage, mouse, drag, YELLOW, stablePictureRect, toGrid, assertGridNear, outlineShare } = require('./lib/rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;

// Whether most columns between grid x `left` and `right` show a bright line within two rows of
// grid row `y` of the picture. The screen's JPEG washes a thin yellow line out towards white, so
// only red and green are asked to be bright (and blue low when `yellow` is set).
function gridEdgeShown(screen, rect, left, right, y, yellow = false) {
  const row = rect.top + Math.round(y * rect.height / 8191);
  let near = 0;
  const count = 20;
  for (let i = 1; i < count; ++i) {
    const x = Math.round(rect.left + (left + (right - left) * i / count) * rect.width / 8191);
    let found = false;
    for (let dy = -2; dy <= 2 && !found; ++dy) {
      const [red, green, blue] = screen.pixel(x, row + dy);
      found = red > 150 && green > 150 && (!yellow || blue < 150);
    }
    if (found) { ++near; }
  }
  return near / (count - 1) > 0.7;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = new ShapePage((await h.openPageClient(WebSocket, service.port, opened)).socket);
    const port = service.port;
    let container = '';
    let rect = null;
    let deviceId = 0;
    let player = 0;
    ok = await h.runChecks([
      ['a simulated device live in the selected window', async () => {
        await openOneWindow(page, VIDEO);
        deviceId = await loginDevice(page);
        player = await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        rect = await stablePictureRect(port, { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height }, 300, sourceSizeHeard(page.events));
      }],
      ['a container for the selected window and a rectangle waiting to be drawn, its tip mid-window', async () => {
        container = await page.call('CreateVideoAnalyseContainer', {});
        assert.match(container, /^[0-9]+$/, 'container ID ' + JSON.stringify(container));
        const shape = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'CrossRegionDetection',
                                                                      shapeType: 'Rectangle', markedName: 'DetectRegion', data: '', param: '' });
        assert.strictEqual(shape, '1');
        const middle = [rect.left + rect.width / 2, rect.top + rect.height / 2];
        // The tip's letters are yellow; the bar that moves over the device's pictures is not quite.
        const tipShown = (s) => {
          let yellow = 0;
          for (let dy = 0; dy < 10; ++dy) {
            for (let dx = -60; dx <= 60; ++dx) {
              if (h.nearColour(s.pixel(Math.round(middle[0] + dx), Math.round(middle[1] + dy)), YELLOW, 40)) { ++yellow; }
            }
          }
          return yellow >= 5;
        };
        const screen = await h.waitForScreen(port, tipShown);
        assert.ok(!screen.error, screen.error + ': no yellow tip text in the middle of the window');
      }],
      ['a press, moves and a release draw the rectangle and the page hears its grid corners', async () => {
        const from = [rect.left + 100, rect.top + 80];
        const to = [rect.left + 300, rect.top + 220];
        await drag(port, from, to);
        const event = await page.nextShapeEvent(0, 'the drawn rectangle');
        assert.strictEqual(event.shapeID, '1');
        assert.strictEqual(event.shapeType, 'Rectangle');
        assert.strictEqual(event.eventName, 'CrossRegionDetection');
        assert.strictEqual(event.markedName, 'DetectRegion');
        assert.strictEqual(event.preState, 2);
        assert.strictEqual(event.curState, 3);
        assertGridNear(event.data, [toGrid(rect, ...from), toGrid(rect, ...to)], rect, 'the drawn corners');
        const outline = await h.waitForScreen(port, (s) => outlineShare(s, [from[0], from[1] + 1], [to[0], from[1] + 1]) > 0.8);
        assert.ok(!outline.error, outline.error + ': the yellow top edge over the picture');
        assert.ok(outlineShare(outline, [from[0] + 1, from[1]], [from[0] + 1, to[1]]) > 0.8, 'the yellow left edge');
        const inside = outline.pixel(Math.round((from[0] + to[0]) / 2), Math.round((from[1] + to[1]) / 2));
        assert.ok(h.nearColour(inside, CHANNEL_COLOURS[0], 40) || !h.nearColour(inside, YELLOW, 60), 'the picture inside: ' + inside);
      }],
      ['a drag of its body moves the corners, as the configuration says too', async () => {
        const before = page.shapeEvents().length;
        await drag(port, [rect.left + 200, rect.top + 150], [rect.left + 240, rect.top + 180]);
        const event = await page.nextShapeEvent(before, 'the moved rectangle');
        assert.strictEqual(event.preState, 4);
        assert.strictEqual(event.curState, 3);
        assertGridNear(event.data, [toGrid(rect, rect.left + 140, rect.top + 110), toGrid(rect, rect.left + 340, rect.top + 250)], rect, 'the moved corners');
        const config = JSON.parse(await page.call('GetVideoAnalyseShapeConfigData', { containerID: container, shapeID: '1' }));
        assert.deepStrictEqual(config, { DetectRegion: event.data });
        const outline = await h.waitForScreen(port, (s) => outlineShare(s, [rect.left + 140, rect.top + 111], [rect.left + 340, rect.top + 111]) > 0.8);
        assert.ok(!outline.error, outline.error + ': the moved top edge');
      }],
      ['a polygon drawn by clicks and a right press', async () => {
        const shape = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'CrossRegionDetection',
                                                                      shapeType: 'Polygon', markedName: 'Area', data: '', param: '' });
        assert.strictEqual(shape, '2');
        const corners = [[380, 60], [560, 80], [540, 260], [400, 240]].map(([x, y]) => [rect.left + x, rect.top + y]);
        const before = page.shapeEvents().length;
        for (const [x, y] of corners.slice(0, 2)) {
          await mouse(port, 'down', x, y);
          await mouse(port, 'up', x, y);
        }
        // Between clicks a move with no button held pulls the rubber band to the pointer.
        const pointer = [rect.left + 470, rect.top + 200];
        await mouse(port, 'move', pointer[0], pointer[1]);
        const band = await h.waitForScreen(port, (s) => outlineShare(s, corners[1], pointer) > 0.8);
        assert.ok(!band.error, band.error + ': the rubber band from the last corner to the pointer');
        for (const [x, y] of corners.slice(2)) {
          await mouse(port, 'down', x, y);
          await mouse(port, 'up', x, y);
        }
        await mouse(port, 'down', corners[2][0], corners[2][1], 'right');
        await mouse(port, 'up', corners[2][0], corners[2][1], 'right');
        const event = await page.nextShapeEvent(before, 'the drawn polygon');
        assert.strictEqual(event.shapeID, '2');
        assert.strictEqual(event.shapeType, 'Polygon');
        assert.strictEqual(event.preState, 2);
        assert.strictEqual(event.curState, 3);
        assertGridNear(event.data, corners.map(([x, y]) => toGrid(rect, x, y)), rect, 'the polygon\'s corners');
        const config = JSON.parse(await page.call('GetVideoAnalyseShapeConfigData', { shapeID: '2' }));
        assert.deepStrictEqual(config, { Polygon: event.data });
        const edge = await h.waitForScreen(port, (s) => outlineShare(s, corners[0], corners[1]) > 0.8);
        assert.ok(!edge.error, edge.error + ': the polygon\'s first edge');
      }],
      ['a line of two clicks and a point of one, each with its event and drawn over the picture', async () => {
        const line = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'CrossLineDetection',
                                                                     shapeType: 'LineShape', markedName: 'Line', data: '', param: '' });
        assert.strictEqual(line, '3');
        const ends = [[100, 320], [300, 380]].map(([x, y]) => [rect.left + x, rect.top + y]);
        let before = page.shapeEvents().length;
        for (const [x, y] of ends) {
          await mouse(port, 'down', x, y);
          await mouse(port, 'up', x, y);
        }
        const lineEvent = await page.nextShapeEvent(before, 'the drawn line');
        assert.strictEqual(lineEvent.shapeID, '3');
        assert.strictEqual(lineEvent.shapeType, 'LineShape');
        assert.strictEqual(lineEvent.eventType, 0);
        assert.strictEqual(lineEvent.curState, 3);
        assertGridNear(lineEvent.data, ends.map(([x, y]) => toGrid(rect, x, y)), rect, 'the line\'s ends');
        const drawn = await h.waitForScreen(port, (s) => outlineShare(s, ends[0], ends[1]) > 0.8);
        assert.ok(!drawn.error, drawn.error + ': the yellow line over the picture');

        const mark = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'Calibration',
                                                                     shapeType: 'PointShape', markedName: 'Mark', data: '', param: '' });
        assert.strictEqual(mark, '4');
        const spot = [rect.left + 500, rect.top + 350];
        before = page.shapeEvents().length;
        await mouse(port, 'down', spot[0], spot[1]);
        await mouse(port, 'up', spot[0], spot[1]);
        const pointEvent = await page.nextShapeEvent(before, 'the placed point');
        assert.strictEqual(pointEvent.shapeID, '4');
        assert.strictEqual(pointEvent.shapeType, 'PointShape');
        assertGridNear(pointEvent.data, [toGrid(rect, ...spot)], rect, 'the point');
        // The cross: yellow along both of its arms.
        const cross = await h.waitForScreen(port, (s) => outlineShare(s, [spot[0] - 6, spot[1]], [spot[0] + 6, spot[1]]) > 0.6 &&
                                                          outlineShare(s, [spot[0], spot[1] - 6], [spot[0], spot[1] + 6]) > 0.6);
        assert.ok(!cross.error, cross.error + ': the yellow cross of the point');
      }],
      ['a region clip loads on the playing video, reports its rectangle and shows its frame', async () => {
        const before = page.shapeEvents().length;
        const clip = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'RegionClip',
                                                                     shapeType: 'RegionClip', markedName: 'RegionClip',
                                                                     data: '{"RegionClip":[[176,144],[0,0],[0,0]]}', param: '' });
        assert.strictEqual(clip, '5');
        const event = await page.nextShapeEvent(before, 'the loaded region clip');
        assert.strictEqual(event.shapeID, '5');
        assert.strictEqual(event.preState, 3);
        assert.strictEqual(event.curState, 3);
        // Half the picture (the minimum is half the device's 352 x 288) about its middle, on the grid.
        const [[x0, y0], [x2, y2]] = event.data;
        for (const [value, expected] of [[x0, 2048], [y0, 2048], [x2, 6143], [y2, 6143]]) {
          assert.ok(Math.abs(value - expected) <= 100, 'the clip\'s corners: ' + JSON.stringify(event.data));
        }
        // Its one-pixel yellow top edge: most columns show it within a row or two.
        const screen = await h.waitForScreen(port, (s) => gridEdgeShown(s, rect, x0, x2, y0));
        assert.ok(!screen.error, screen.error + ': the clip\'s top edge over the picture');
      }],
      ['a parking row: its outer area shows, a polygon and a park line built as parts read back as two spaces', async () => {
        const row = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'ParkingDetection',
                                                                    shapeType: 'ParkingDetection', markedName: 'Parking',
                                                                    data: '{"ParkingDetection":[[400,7800],[400,400],[7800,400],[7800,7800]]}', param: '' });
        assert.match(row, /^[0-9]+$/, 'the row\'s id ' + JSON.stringify(row));
        const part = (markedName, data, param) => page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: row,
                                                                                        markedName, data, param });
        assert.strictEqual(await part('ParkSpace', '{"Polygon":[[1000,6000],[1000,2000],[7000,2000],[7000,6000]]}', 'A1'), '');
        const polygon = await part('ParkPolygon', '{"Polygon":[[1000,6000],[1000,2000],[7000,2000],[7000,6000]]}', 'A1');
        assert.strictEqual(polygon, String(Number(row) + 1));
        // Drawn past the polygon: the row fits it from the polygon's top edge to its bottom edge.
        const line = await part('ParkLine', '{"LineShape":[[4000,1500],[4000,6500]]}', 'B2');
        assert.strictEqual(line, String(Number(row) + 2));
        const config = JSON.parse(await page.call('GetVideoAnalyseShapeConfigData', { containerID: container, shapeID: row }));
        const slack = Math.ceil(2 * 8191 / Math.min(rect.width, rect.height));
        const assertSpaces = (actual, expected) => {
          assert.strictEqual(actual.length, expected.length, JSON.stringify(actual));
          expected.forEach(([name, id, corners], i) => {
            assert.strictEqual(actual[i].name, name, JSON.stringify(actual[i]));
            assert.strictEqual(actual[i].ID, id, JSON.stringify(actual[i]));
            corners.forEach((corner, k) => corner.forEach((value, axis) => {
              assert.ok(Math.abs(actual[i].data[k][axis] - value) <= slack, 'space ' + i + ': ' + JSON.stringify(actual[i].data));
            }));
          });
        };
        assertSpaces(config, [['A1', Number(polygon), [[1000, 6000], [1000, 2000], [4000, 2000], [4000, 6000]]],
                              ['B2', Number(line), [[4000, 6000], [4000, 2000], [7000, 2000], [7000, 6000]]]]);
        // The outer area's top edge, two pixels wide, in yellow over the picture.
        const screen = await h.waitForScreen(port, (s) => gridEdgeShown(s, rect, 1000, 7000, 400, true));
        assert.ok(!screen.error, screen.error + ': the outer area\'s top edge over the picture');
        // Deleting the polygon's id merges the first space into the second.
        assert.strictEqual(await page.call('DeleteVideoAnalyseShape', { containerID: container, shapeID: polygon }), true);
        const merged = JSON.parse(await page.call('GetVideoAnalyseShapeConfigData', { shapeID: row }));
        assertSpaces(merged, [['B2', Number(polygon), [[1000, 6000], [1000, 2000], [7000, 2000], [7000, 6000]]]]);
      }],
      ['releasing the container takes the shapes off the picture', async () => {
        assert.strictEqual(await page.call('ReleaseVideoAnalyseContainer', { containerID: container }), true);
        assert.strictEqual(await page.call('GetVideoAnalyseShapeConfigData', { shapeID: '1' }), '');
        const cleared = await h.waitForScreen(port, (s) => outlineShare(s, [rect.left + 140, rect.top + 111], [rect.left + 340, rect.top + 111]) < 0.2);
        assert.ok(!cleared.error, cleared.error + ': the outline is still shown');
      }],
      ['a detect region with a sub-rectangle, drawn by drags, reports both; a region move carries the sub-rectangle', async () => {
        container = await page.call('CreateVideoAnalyseContainer', {});
        assert.match(container, /^[0-9]+$/, 'container ID ' + JSON.stringify(container));
        const main = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'CrowdDetection',
                                                                     shapeType: 'RectAddSubRectShape', markedName: 'Crowd', data: '', param: '' });
        assert.match(main, /^[0-9]+$/, 'composite ID ' + JSON.stringify(main));
        const part = (markedName) => page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: main, markedName, data: '', param: '' });
        const region = await part('DetectRegion');
        assert.match(region, /^[0-9]+$/, 'region ID ' + JSON.stringify(region));
        const at = (x, y) => [rect.left + x, rect.top + y];
        let before = page.shapeEvents().length;
        await drag(port, at(100, 100), at(400, 300));
        const drawn = await page.nextShapeEvent(before, 'the drawn region');
        assert.strictEqual(drawn.shapeID, region);
        assert.strictEqual(drawn.markedName, 'DetectRegion');
        assert.strictEqual(drawn.eventName, 'CrowdDetection');
        assertGridNear(drawn.data, [toGrid(rect, ...at(100, 100)), toGrid(rect, ...at(400, 300))], rect, 'the region\'s corners');

        const sub = await part('SubRect');
        assert.match(sub, /^[0-9]+$/, 'sub-rectangle ID ' + JSON.stringify(sub));
        assert.strictEqual(await part('Ruler'), '');
        // A first press outside the region does not start the sub-rectangle.
        before = page.shapeEvents().length;
        await drag(port, at(450, 350), at(500, 400));
        await drag(port, at(150, 150), at(250, 220));
        const subDrawn = await page.nextShapeEvent(before, 'the drawn sub-rectangle');
        assert.strictEqual(subDrawn.shapeID, sub);
        assert.strictEqual(subDrawn.markedName, 'SubRect');
        assertGridNear(subDrawn.data, [toGrid(rect, ...at(150, 150)), toGrid(rect, ...at(250, 220))], rect, 'the sub-rectangle\'s corners');
        assert.strictEqual(page.shapeEvents().length, before + 1, 'only the sub-rectangle reported its drawing');

        // A drag of the region's body beside the sub-rectangle: both report, moved alike.
        before = page.shapeEvents().length;
        await drag(port, at(350, 250), at(380, 270));
        await page.until(() => (page.shapeEvents().length >= before + 2 ? true : undefined), 5000, 'the events of the moved region');
        const moved = page.shapeEvents().slice(before);
        const regionMoved = moved.find((e) => e.shapeID === region);
        const subMoved = moved.find((e) => e.shapeID === sub);
        assert.ok(regionMoved && subMoved, 'both parts report: ' + JSON.stringify(moved));
        assert.strictEqual(regionMoved.markedName, 'DetectRegion');
        assert.strictEqual(subMoved.markedName, 'SubRect');
        assertGridNear(regionMoved.data, [toGrid(rect, ...at(130, 120)), toGrid(rect, ...at(430, 320))], rect, 'the moved region');
        assertGridNear(subMoved.data, [toGrid(rect, ...at(180, 170)), toGrid(rect, ...at(280, 240))], rect, 'the carried sub-rectangle');
        const config = JSON.parse(await page.call('GetVideoAnalyseShapeConfigData', { containerID: container, shapeID: sub }));
        assert.deepStrictEqual(config, { SubRect: subMoved.data });
        // The moved region is selected (yellow), the sub-rectangle beside the press is not (blue).
        const outline = await h.waitForScreen(port, (s) => outlineShare(s, [rect.left + 130, rect.top + 121], [rect.left + 430, rect.top + 121]) > 0.8 &&
                                                            outlineShare(s, [rect.left + 180, rect.top + 170], [rect.left + 280, rect.top + 170], [0, 0, 255]) > 0.6);
        assert.ok(!outline.error, outline.error + ': the moved region\'s and the carried sub-rectangle\'s top edges');

        assert.strictEqual(await page.call('DeleteVideoAnalyseShape', { containerID: container, shapeID: region }), true);
        assert.strictEqual(await page.call('GetVideoAnalyseShapeConfigData', { shapeID: sub }), '');
        assert.strictEqual(await page.call('ReleaseVideoAnalyseContainer', { containerID: container }), true);
      }],
      ['a region clip made while a new connection starts loads once the player plays and shows its frame', async () => {
        assert.strictEqual(await page.call('ClosePlayer', { playerID: player }), true);
        player = await connectLive(page, deviceId);
        // At once, without waiting for the first picture: the clip waits for the player to play.
        const clipContainer = await page.call('CreateVideoAnalyseContainer', {});
        assert.match(clipContainer, /^[0-9]+$/, 'container ID ' + JSON.stringify(clipContainer));
        const before = page.shapeEvents().length;
        const clip = await page.call('CreateMainVideoAnalyseShape', { containerID: clipContainer, eventName: 'RegionClip',
                                                                     shapeType: 'RegionClip', markedName: 'RegionClip',
                                                                     data: '{"RegionClip":[[176,144],[0,0],[0,0]]}', param: '' });
        assert.match(clip, /^[0-9]+$/, 'the clip\'s id ' + JSON.stringify(clip));
        const event = await page.until(() => page.shapeEvents().slice(before).find((e) => e.shapeID === clip), 10000, 'the clip\'s load');
        assert.strictEqual(event.preState, 3);
        assert.strictEqual(event.curState, 3);
        const [[x0, y0], [x2]] = event.data;
        const screen = await h.waitForScreen(port, (s) => gridEdgeShown(s, rect, x0, x2, y0));
        assert.ok(!screen.error, screen.error + ': the clip\'s top edge over the picture');
        assert.strictEqual(await page.call('ReleaseVideoAnalyseContainer', { containerID: clipContainer }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
