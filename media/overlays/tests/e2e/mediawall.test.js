// The media layout seen from the page: a Node.js `ws` client turns a video window into a picture
// wall, sees its empty panes show the background picture, fills them with picture files, reads the
// screen picture to see them and clicks a pane; over a window playing live video the wall stays
// over every frame, and once unbound the video shows there again.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, loginDevice, connectLive, findWindow } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The video window lies at the page's (10, 20), 80 pixels down the screen; alone in the display it
// has no border and a 16-pixel title strip on top, its picture below that strip.
const VIEW = [10, 116];
const AREA = [640, 480];
const PICTURE = { left: VIEW[0], top: VIEW[1], width: AREA[0], height: AREA[1] - 16 };

// A PNG file of one colour, written with Node's own deflate.
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) { c = (c & 1) ? (0xedb88320 ^ (c >>> 1)) : (c >>> 1); }
  return c >>> 0;
});
function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) { c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8); }
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
function writePng(file, width, height, [r, g, b]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; ++x) { row[1 + x * 3] = r; row[2 + x * 3] = g; row[3 + x * 3] = b; }
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  fs.writeFileSync(file, Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                                        chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)),
                                        chunk('IEND', Buffer.alloc(0))]));
}

const openPage = (port, opened) => h.openPageSession(WebSocket, port, opened, { waitMs: 10000, callMs: 15000 });

// The centre of pane `index` of a wall of `n` x `n` panes over the window's picture `box`, on the
// screen: the panes share 85 % of the picture's height.
function paneCentre(index, n, box = PICTURE) {
  const w = box.width / n;
  const hgt = box.height * 0.85 / n;
  return [box.left + Math.trunc(w * (index % n) + w / 2), box.top + Math.trunc(hgt * Math.trunc(index / n) + hgt / 2)];
}

async function main() {
  const out = h.requireInstall();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'media-wall-'));
  const colours = [[230, 30, 30], [30, 200, 60], [40, 60, 230], [240, 220, 40]];
  const pictures = colours.map((colour, i) => {
    const file = path.join(folder, 'pane' + i + '.png');
    writePng(file, 400, 300, colour);
    return file;
  });
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  try {
    const checks = [
      ['a wall of four pictures shows on the screen and a click selects a pane', async () => {
        const page = await openPage(service.port, opened);
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 10, top: 20, width: AREA[0], height: AREA[1] }), true);
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        assert.strictEqual(await page.call('EnableRenderViewLayout', { page: 'Multi', node: 0 }), true);
        assert.strictEqual(await page.call('SetMaxNumOfMultiView', { num: 3 }), true);
        assert.strictEqual(await page.call('SetCurIndexOfMultiView', { index: 1 }), true);
        // Until the page fills them the panes show the installed background picture, a camera whose
        // lens lies at its centre, on the panes' dark fill.
        const GLASS = [96, 128, 160];
        const showsBackground = (s) => [0, 1, 2, 3].every((i) => {
          const [x, y] = paneCentre(i, 2);
          return h.nearColour(s.pixel(x, y), GLASS, 30) && h.nearColour(s.pixel(x, y + 80), [20, 20, 20], 20);
        });
        const empty = await h.waitForScreen(service.port, showsBackground);
        assert.ok(!empty.error, empty.error + ': ' + [0, 1, 2, 3].map((i) => empty.pixel(...paneCentre(i, 2))).join(' / '));
        const groups = pictures.map((file, i) => [{ Index: i, Media: file }, { Media: '12:00:0' + i }, { Media: file },
                                                  { Media: 'Gate ' + i }, { Media: 'Alarm', Param: { FGColor: ['#FF0000'] } }]);
        assert.strictEqual(await page.call('DisplayMultiGroupMediaOnMulti', { node: 0, data: JSON.stringify(groups) }), 0);
        const showsWall = (s) => colours.every((colour, i) => h.nearColour(s.pixel(...paneCentre(i, 2)), colour));
        const shown = await h.waitForScreen(service.port, showsWall);
        assert.ok(!shown.error, shown.error + ': ' + colours.map((c, i) => shown.pixel(...paneCentre(i, 2))).join(' / '));

        const [x, y] = paneCentre(3, 2);
        assert.deepStrictEqual((await h.screenInput(service.port, { type: 'down', x, y, button: 'left' })).json, { delivered: true });
        await h.screenInput(service.port, { type: 'up', x, y, button: 'left' });
        await page.event('PicWallPaneSelect', (p) => p.SelectIndex === 3);
        // The selected pane gets its green frame along its left side.
        const frame = [PICTURE.left + PICTURE.width / 2, paneCentre(3, 2)[1]];
        const greenAt = (s, at) => { const [r, g, b] = s.pixel(...at); return g > r + 60 && g > b + 60; };
        const framed = await h.waitForScreen(service.port, (s) => greenAt(s, frame));
        assert.ok(!framed.error, framed.error + ': ' + framed.pixel(...frame));
      }],
      ['over live video the wall stays over every frame; unbound, the video shows again and the background picture does not', async () => {
        const page = await openPage(service.port, opened);
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 10, top: 20, width: AREA[0], height: AREA[1] }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        await connectLive(page, await loginDevice(page));
        const area = PICTURE;
        const isLive = (p) => h.nearColour(p, CHANNEL_COLOURS[0], 30);
        const isGlass = (p) => h.nearColour(p, [96, 128, 160], 30);  // the background picture's lens
        const playing = await h.waitForScreen(service.port, (s) => h.countPixels(s, area, isLive) > area.width * area.height / 3);
        assert.ok(!playing.error, playing.error + ': ' + h.countPixels(playing, area, isLive) + ' pixels of the channel');
        const picture = findWindow(playing, area);
        const inside = { left: picture.left + 3, top: picture.top + 3, width: picture.width - 6, height: picture.height - 6 };
        assert.ok(inside.width > 300 && inside.height > 300, 'the live picture ' + JSON.stringify(picture));
        const glassOfFrames = h.countPixels(playing, inside, isGlass);
        // The frames' marker is near the yellow: the other three pane colours tell the wall's panes.
        const paneColours = colours.slice(0, 3);
        assert.ok(paneColours.every((colour) => h.countPixels(playing, inside, (p) => h.nearColour(p, colour)) === 0), 'the frames show a pane colour');

        assert.strictEqual(await page.call('EnableRenderViewLayout', { page: 'Multi', node: 0 }), true);
        assert.strictEqual(await page.call('SetMaxNumOfMultiView', { num: 3 }), true);
        assert.strictEqual(await page.call('SetCurIndexOfMultiView', { index: 1 }), true);
        const groups = pictures.map((file, i) => [{ Index: i, Media: file }, { Media: '12:00:0' + i }, { Media: file },
                                                  { Media: 'Gate ' + i }, { Media: 'Alarm', Param: { FGColor: ['#FF0000'] } }]);
        assert.strictEqual(await page.call('DisplayMultiGroupMediaOnMulti', { node: 0, data: JSON.stringify(groups) }), 0);
        // The wall lies over the window's picture, its panes over the picture's upper 85 %.
        const showsWall = (s) => colours.every((colour, i) => h.nearColour(s.pixel(...paneCentre(i, 2, picture)), colour));
        const shown = await h.waitForScreen(service.port, showsWall);
        assert.ok(!shown.error, shown.error + ': ' + colours.map((c, i) => shown.pixel(...paneCentre(i, 2, picture))).join(' / '));
        // The frames keep coming (25 a second) and each has the wall over it.
        for (let look = 0; look < 5; ++look) {
          await h.sleep(150);
          const screen = await h.screenPicture(service.port);
          assert.ok(showsWall(screen), 'look ' + look + ': ' + colours.map((c, i) => screen.pixel(...paneCentre(i, 2, picture))).join(' / '));
        }

        assert.strictEqual(await page.call('UnableRenderViewLayout', {}), true);
        const videoAlone = (s) => h.countPixels(s, inside, isLive) > inside.width * inside.height / 2 &&
          paneColours.every((colour) => h.countPixels(s, inside, (p) => h.nearColour(p, colour)) === 0) &&
          h.countPixels(s, inside, isGlass) <= glassOfFrames + 40;
        const alone = await h.waitForScreen(service.port, videoAlone);
        assert.ok(!alone.error, alone.error + ': channel ' + h.countPixels(alone, inside, isLive) + ', lens ' +
                  h.countPixels(alone, inside, isGlass) + ' (the frames alone ' + glassOfFrames + '), pane colours ' +
                  paneColours.map((colour) => h.countPixels(alone, inside, (p) => h.nearColour(p, colour))));
      }],
    ];
    ok = await h.runChecks(checks.map(([name, check]) => [name, async () => {
      try { await check(); } finally { opened.splice(0).forEach((socket) => socket.terminate()); await h.sleep(200); }
    }]));
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
