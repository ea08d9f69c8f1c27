// The media layout seen from the page: a Node.js `ws` client turns a video window into a picture
// wall, sees its empty panes show the background picture, fills them with picture files, reads the
// screen picture to see them and clicks a pane.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const h = require('../../../../tests/e2e/lib/harness');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The video window lies at the page's (10, 20), 80 pixels down the screen; alone in the display it
// has no border and a 16-pixel title strip on top.
const VIEW = [10, 116];
const AREA = [640, 480];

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

// The centre of pane `index` of a wall of `n` x `n` panes, on the screen: the panes share 85 % of
// the window's height.
function paneCentre(index, n) {
  const w = AREA[0] / n;
  const hgt = AREA[1] * 0.85 / n;
  return [VIEW[0] + Math.trunc(w * (index % n) + w / 2), VIEW[1] + Math.trunc(hgt * Math.trunc(index / n) + hgt / 2)];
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
        const frame = [VIEW[0] + AREA[0] / 2, paneCentre(3, 2)[1]];
        const greenAt = (s, at) => { const [r, g, b] = s.pixel(...at); return g > r + 60 && g > b + 60; };
        const framed = await h.waitForScreen(service.port, (s) => greenAt(s, frame));
        assert.ok(!framed.error, framed.error + ': ' + framed.pixel(...frame));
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
