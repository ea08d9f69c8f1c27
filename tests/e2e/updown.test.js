// Up/down lines end to end over the WebSocket: live video of a simulated device in the selected
// window, an up/down line set in a container, a line drawn with injected clicks on the screen
// picture that shades the band above it, a loaded line that shades the band below it, and the
// bands gone again once the lines are deleted.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { CHANNEL_COLOURS, openOneWindow, loginDevice, connectLive, firstPictureShown, sourceSizeHeard } = require('./lib/live');
const { ShapePage, click, stablePictureRect, toGrid, assertGridNear } = require('./lib/rules');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
// The set's colour, half opaque: a band shows magenta of half or more of its strength. The band is
// laid over the picture by its alpha, so the picture's blue shows through it (about 139, 32, 188
// over channel 0's colour).
const BAND = [255, 0, 255];
const BAND_ALPHA = 128;
const isBand = ([red, green, blue]) => red > 90 && blue > 90 && green < 50 && Math.abs(red - blue) < 70;

// The share of a row's sample points (screen x from..to at height y) whose colour passes.
function rowShare(screen, from, to, y, passes) {
  let near = 0;
  const count = 24;
  for (let i = 0; i < count; ++i) {
    if (passes(screen.pixel(Math.round(from + (to - from) * i / (count - 1)), y))) { ++near; }
  }
  return near / count;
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
    let set = '';
    let rect = null;
    let upLine = '';
    const colour = JSON.stringify([{ ColorName: 'SelColor', R: BAND[0], G: BAND[1], B: BAND[2], A: BAND_ALPHA }]);
    // Rows of the picture clear of the frame's text, at a height given as a share of the picture.
    const rowAt = (share) => Math.round(rect.top + rect.height * share);
    const band = (s, share) => rowShare(s, rect.left + 20, rect.left + rect.width - 20, rowAt(share), isBand);
    const picture = (s, share) => rowShare(s, rect.left + 20, rect.left + rect.width - 20, rowAt(share),
                                          (pixel) => h.nearColour(pixel, CHANNEL_COLOURS[0], 40));
    ok = await h.runChecks([
      ['a simulated device live in the selected window', async () => {
        await openOneWindow(page, VIDEO);
        const deviceId = await loginDevice(page);
        const player = await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        rect = await stablePictureRect(port, { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height }, 300, sourceSizeHeard(page.events));
      }],
      ['an up/down line set; a line without a side is refused', async () => {
        container = await page.call('CreateVideoAnalyseContainer', {});
        assert.match(container, /^[0-9]+$/, 'container ID ' + JSON.stringify(container));
        set = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'UpDownRule',
                                                               shapeType: 'UpDownLine', markedName: 'UpDownLine', data: '', param: '' });
        assert.match(set, /^[0-9]+$/, 'set ID ' + JSON.stringify(set));
        assert.strictEqual(await page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: set, markedName: 'LineShape',
                                                                        data: '', param: '{"Colour":"none"}' }), '');
      }],
      ['an "Up" line drawn by two clicks shades the band above its first point', async () => {
        upLine = await page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: set, markedName: 'LineShape', data: '',
                                                              param: '{"UpDownStyle":"Up","ShapeColor":' + colour + '}' });
        assert.match(upLine, /^[0-9]+$/, 'line ID ' + JSON.stringify(upLine));
        const ends = [[rect.left + 80, rowAt(0.55)], [rect.left + rect.width - 80, rowAt(0.6)]];
        const before = page.shapeEvents().length;
        for (const [x, y] of ends) { await click(port, x, y); }
        const event = await page.nextShapeEvent(before, 'the drawn line');
        assert.strictEqual(event.shapeID, upLine);
        assert.strictEqual(event.shapeType, 'LineShape');
        assert.strictEqual(event.eventName, 'UpDownRule');
        assert.strictEqual(event.curState, 3);
        assertGridNear(event.data, ends.map(([x, y]) => toGrid(rect, x, y)), rect, 'the line\'s ends');
        const shaded = await h.waitForScreen(port, (s) => band(s, 0.4) > 0.7 && picture(s, 0.75) > 0.7);
        assert.ok(!shaded.error, shaded.error + ': the band above the line (' + band(shaded, 0.4).toFixed(2) + ' of the row magenta, ' +
                                 picture(shaded, 0.75).toFixed(2) + ' of the row below it the picture\'s colour)');
      }],
      ['a "Down" line loaded on the grid shades from its first point to the bottom', async () => {
        const y = 6553;  // 0.8 of the picture
        const down = await page.call('AddSubVideoAnalyseShape', { containerID: container, mainShapeID: set, markedName: 'LineShape',
                                                                  data: JSON.stringify({ LineShape: [[1000, y], [7000, y]] }),
                                                                  param: '{"UpDownStyle":"Down","ShapeColor":' + colour + '}' });
        assert.match(down, /^[0-9]+$/, 'line ID ' + JSON.stringify(down));
        const shaded = await h.waitForScreen(port, (s) => band(s, 0.9) > 0.7 && picture(s, 0.7) > 0.7 && band(s, 0.4) > 0.7);
        assert.ok(!shaded.error, shaded.error + ': the band below the loaded line (' + band(shaded, 0.9).toFixed(2) + ')');
        assert.strictEqual(await page.call('DeleteVideoAnalyseShape', { shapeID: down }), true);
      }],
      ['deleting the lines takes their bands off the picture', async () => {
        assert.strictEqual(await page.call('DeleteVideoAnalyseShape', { shapeID: upLine }), true);
        const cleared = await h.waitForScreen(port, (s) => picture(s, 0.4) > 0.7 && picture(s, 0.9) > 0.7 && band(s, 0.4) < 0.1);
        assert.ok(!cleared.error, cleared.error + ': a band is still shown');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
