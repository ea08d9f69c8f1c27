// Page work whose size the page or a file chooses holds no other page: a "ReadFile" and a "WriteFile" of 50
// MB, a "ShowPictureOnWnd" and a "LoadRadarMap" of an 8192 x 8192 JPEG (baseline and progressive), a face
// picture at the file bound and a cut of such a face, a picture wall's pane of that JPEG and a "MakeReport"
// into a large workbook and of the largest chart run on the page's worker. Another page's "GetVersion" sent
// 100 ms into each answers within 100 ms (times the slowdown and compute factor), each call still
// answers what it answers at once, and the launcher tells no component-thread task past its budget
// (the check fails this test).
'use strict';
process.env.PP_COMPONENT_THREAD_CHECK = 'fail';
const assert = require('assert');
const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');

let WebSocket;
let jpeg = null;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }
try { jpeg = require('jpeg-js'); } catch (error) { jpeg = null; }

// What another page waits for is the component thread's own share of the work (reading the call,
// taking the worker's result), which is as much slower as the launcher's computing.
const AT_ONCE_MS = 100 * h.SLOWDOWN * h.COMPUTE_FACTOR;
const FIFTY_MB = 50 * 1024 * 1024;
// The largest picture file a decode reads: an 8192 x 8192 picture of 4 bytes a pixel, and 1 MiB.
const PICTURE_FILE_BOUND = 8192 * 8192 * 4 + (1 << 20);
const opened = [];

async function openPage(port) {
  const page = await h.openPageSession(WebSocket, port, opened, { callMs: 120000 });
  assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
  assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
  await page.call('NoticeInitializedSignal', {});
  return page;
}

// Sends a call without waiting; a promise of { result, ms } once its reply came.
function send(page, method, params) {
  const id = page.nextId++;
  const start = Date.now();
  page.socket.send(h.encode(JSON.stringify({ method, params, id })), { binary: false });
  return page.until(() => page.replies.get(id), page.callMs, 'the reply to ' + method)
    .then((reply) => ({ result: reply.result, ms: Date.now() - start }));
}

// The call sent, and another page's "GetVersion" 100 ms into it: the call's result.
async function notHolding(page, other, method, params) {
  const call = send(page, method, params);
  await h.sleep(100);
  const start = Date.now();
  await other.call('GetVersion', {});
  const ms = Date.now() - start;
  const answered = await call;
  assert.ok(ms <= AT_ONCE_MS, 'another page\'s GetVersion took ' + ms + ' ms while "' + method + '" took ' + answered.ms);
  assert.ok(answered.ms > 100, '"' + method + '" answered in ' + answered.ms + ' ms, before the other page asked');
  return answered.result;
}

// 50 MB of printable text (lines of letters), so that the page's text is what the file holds.
function largeText() {
  const line = 'abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-the-page-work\n';
  return line.repeat(Math.ceil(FIFTY_MB / line.length)).slice(0, FIFTY_MB);
}
// An 8192 x 8192 JPEG (the largest picture a page may show) of a gradient, made once per run.
function largeJpeg(file) {
  const side = 8192;
  const data = Buffer.alloc(side * side * 4);
  for (let y = 0; y < side; ++y) {
    for (let x = 0; x < side; ++x) {
      const at = (y * side + x) * 4;
      data[at] = x >> 5; data[at + 1] = y >> 5; data[at + 2] = 128; data[at + 3] = 255;
    }
  }
  fs.writeFileSync(file, jpeg.encode({ width: side, height: side, data }, 50).data);
}
// The large JPEG in the folder, made by the first check that needs it.
function largeJpegIn(folder) {
  const file = path.join(folder, 'large.jpg');
  if (!fs.existsSync(file)) { largeJpeg(file); }
  return file;
}
// An 8192 x 8192 progressive JPEG (the slowest kind to decode), made by the build's own encoder, since
// no Node package writes progressive pictures; null without it.
function largeProgressiveJpegIn(folder) {
  const tool = path.join(process.env.PP_TEST_BIN_DIR || '', 'GradientJpegFile');
  if (!process.env.PP_TEST_BIN_DIR || !fs.existsSync(tool)) { return null; }
  const file = path.join(folder, 'large-progressive.jpg');
  if (!fs.existsSync(file)) { childProcess.execFileSync(tool, ['8192', 'progressive', file]); }
  return file;
}
// The large pictures the decode checks take: baseline (jpeg-js) and progressive (the build's tool).
const LARGE_PICTURES = [['baseline', (folder) => (jpeg ? largeJpegIn(folder) : null)],
                        ['progressive', largeProgressiveJpegIn]];
const digest = (text) => crypto.createHash('sha256').update(text).digest('hex');

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Panekit.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'slow-page-work-e2e-'));
  // The page's 50 MB write is one message past the service's default bound.
  const settings = { pageFileFolders: [folder], webSocketMaxFrameBytes: 128 << 20, webSocketMaxMessageBytes: 128 << 20 };
  const service = await h.startPushport(out, { settings });
  let ok = false;
  try {
    const page = await openPage(service.port);
    const other = await openPage(service.port);
    const text = largeText().slice(0, 1024 * 1024);
    ok = await h.runChecks([
      ['"WriteFile" of 1 MiB (the most a page may write) writes it and answers its length', async () => {
        const file = path.join(folder, 'largest-write.txt');
        const largest = text.slice(0, 1024 * 1024);
        assert.strictEqual(await page.call('WriteFile', { fileName: file, data: largest, mode: 'w' }), largest.length);
        assert.strictEqual(digest(fs.readFileSync(file, 'utf8')), digest(largest));
      }],
      ['one page\'s "WriteFile" then "ReadFile" of one file keep their order', async () => {
        const file = path.join(folder, 'ordered.txt');
        const [written, read] = await Promise.all([send(page, 'WriteFile', { fileName: file, data: 'first', mode: 'w' }),
                                                   send(page, 'ReadFile', { fileName: file })]);
        assert.deepStrictEqual([written.result, read.result], [5, 'first']);
      }],
      ['two pages\' appends to one file both land whole', async () => {
        const file = path.join(folder, 'appended.txt');
        const piece = 'x'.repeat(1024 * 1024);
        const answers = await Promise.all([send(page, 'WriteFile', { fileName: file, data: piece, mode: 'a' }),
                                           send(other, 'WriteFile', { fileName: file, data: piece.replace(/x/g, 'y'), mode: 'a' })]);
        assert.deepStrictEqual(answers.map((a) => a.result), [piece.length, piece.length]);
        const written = fs.readFileSync(file, 'utf8');
        assert.strictEqual(written.length, 2 * piece.length);
        assert.ok(/^(x+y+|y+x+)$/.test(written), 'the two appends are whole, one after the other');
      }],
      ['"MakeReport" of 60,000 rows (an .xls sheet holds 65,536) into a new .xls, then of one row into it, answer true; another page is not held', async () => {
        if (!fs.existsSync(path.join(out, 'Sheetio.so'))) { console.log('     SKIPPED: the spreadsheet library is not built'); return; }
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        const target = path.join(folder, 'large.xls');
        const rows = Array.from({ length: 60000 }, (unused, i) => ({ Day: String(i), In: i % 97, Out: i % 89 }));
        const report = (rowsOf) => ({ reportType: 'CommonReport', nMaxData: 20, YCount: 4, RowHeader: ['Day', 'In', 'Out'],
                                      RowInformation: rowsOf, RgbColor: [{ red: 255, green: 0, blue: 0, alpha: 1 }, { red: 0, green: 0, blue: 255, alpha: 1 }],
                                      ShowNumber: true, title: 'Visitors' });
        const make = (rowsOf) => notHolding(page, other, 'MakeReport', { nTimeType: 0, nDirectionStat: 0, nShapeType: 0,
                                                                           pchData: JSON.stringify(report(rowsOf)), pchPicturePath: target });
        assert.strictEqual(await make(rows), true);
        const made = fs.statSync(target).size;
        assert.ok(made > 1024 * 1024, 'the workbook has ' + made + ' bytes');
        assert.strictEqual(await make([{ Day: 'last', In: 1, Out: 2 }]), true);
        assert.ok(fs.statSync(target).size > made, 'the row was added');
      }],
      ['"MakeReport" of the largest chart (744 categories, a 52 MB picture) answers true and writes it; another page is not held', async () => {
        await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 });
        await page.call('CreateMultiNodeDisplay', { num: 1 });
        const target = path.join(folder, 'largest-chart.bmp');
        const rows = Array.from({ length: 744 }, (unused, i) => ({ Hour: 'h' + i, In: i % 97 }));
        const data = { reportType: 'CommonReport', nMaxData: 100, YCount: 4, RowHeader: ['Hour', 'In'], RowInformation: rows,
                       RgbColor: [{ red: 255, green: 0, blue: 0, alpha: 1 }], ShowNumber: true, title: 'A month of hours' };
        assert.strictEqual(await notHolding(page, other, 'MakeReport', { nTimeType: 0, nDirectionStat: 0, nShapeType: 0,
                                                                       pchData: JSON.stringify(data), pchPicturePath: target }), true);
        const header = fs.readFileSync(target).subarray(0, 26);
        assert.strictEqual(header.toString('latin1', 0, 2), 'BM');
        assert.deepStrictEqual([header.readInt32LE(18), header.readInt32LE(22)], [37460, 700], 'the chart\'s width and height');
        fs.rmSync(target);
      }],
      ...LARGE_PICTURES.map(([kind, pictureIn]) => [`"ShowPictureOnWnd" of an 8192 x 8192 ${kind} JPEG answers 1 and shows it; another page is not held`, async () => {
        const file = pictureIn(folder);
        if (!file) { console.log('     SKIPPED: no encoder of ' + kind + ' JPEGs'); return; }
        // The window of the report's check above, or one made here.
        await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 });
        await page.call('CreateMultiNodeDisplay', { num: 1 });
        assert.strictEqual(await notHolding(page, other, 'ShowPictureOnWnd', { node: 0, mode: 1, path: file }), 1);
        assert.strictEqual(await page.call('ShowPictureOnWnd', { node: 0, mode: 1, path: path.join(folder, 'none.jpg') }), 0);
        assert.strictEqual(await page.call('UnShowPictureOnWnd', { node: 0 }), 1);
      }]),
      ...LARGE_PICTURES.map(([kind, pictureIn]) => [`"LoadRadarMap" of an 8192 x 8192 ${kind} JPEG answers true and tells its size; another page is not held`, async () => {
        const file = pictureIn(folder);
        if (!file) { console.log('     SKIPPED: no encoder of ' + kind + ' JPEGs'); return; }
        await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 });
        await page.call('CreateMultiNodeDisplay', { num: 1 });
        const told = page.eventsNamed('MapImportSize').length;
        assert.strictEqual(await notHolding(page, other, 'LoadRadarMap', { path: file }), true);
        const sizes = await page.waitForEvents('MapImportSize', told + 1);
        assert.deepStrictEqual([sizes[told].Width, sizes[told].Height], [8192, 8192]);
        assert.strictEqual(await page.call('LoadRadarMap', { path: path.join(folder, 'none.jpg') }), false);
        assert.strictEqual(await page.call('QuitRadarMapCalibration', {}), true);
      }]),
      ...LARGE_PICTURES.map(([kind, pictureIn]) => [`"PictureAddOSD" of an 8192 x 8192 ${kind} JPEG answers true and writes the captioned copy; another page is not held`, async () => {
        const file = pictureIn(folder);
        if (!file) { console.log('     SKIPPED: no encoder of ' + kind + ' JPEGs'); return; }
        await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 });
        await page.call('CreateMultiNodeDisplay', { num: 1 });
        const copy = path.join(folder, 'captioned-' + kind + '.png');
        const caption = { picSrc: file, osdInfo: JSON.stringify({ osd: 'Gate' }), picDst: copy };
        assert.strictEqual(await notHolding(page, other, 'PictureAddOSD', caption), true);
        assert.ok(fs.statSync(copy).size > 0, 'the copy is written');
        assert.strictEqual(await page.call('PictureAddOSD', Object.assign({}, caption, { picSrc: path.join(folder, 'none.jpg') })), false);
      }]),
      ['a picture wall\'s pane of an 8192 x 8192 JPEG is decoded off the component thread and shows; another page is not held', async () => {
        if (!jpeg) { console.log('     SKIPPED: the jpeg-js package is not installed'); return; }
        const file = largeJpegIn(folder);
        await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 });
        await page.call('CreateMultiNodeDisplay', { num: 1 });
        assert.strictEqual(await page.call('EnableRenderViewLayout', { page: 'Preview', node: 0 }), true);
        const group = [{ Media: file }, { Media: '12:00:00' }, { Media: '' }, { Media: 'Gate' }, { Media: 'Alarm' }];
        assert.strictEqual(await page.call('DisplayMediaByRuleOnPreview', { node: 0, data: JSON.stringify(group) }), 0);
        // Today a paint decoded the picture at the wall's next tick; the other page asks while it would.
        await h.sleep(100);
        const start = Date.now();
        await other.call('GetVersion', {});
        const ms = Date.now() - start;
        assert.ok(ms <= AT_ONCE_MS, 'another page\'s GetVersion took ' + ms + ' ms');
        // The window's picture lies 112 pixels down the screen, 464 high; the pane takes 85 % of it and
        // its picture the middle three quarters of its width: the gradient's centre, and to its right.
        const centre = [320, 112 + Math.trunc(464 * 0.85 / 2)];
        const shows = (s) => h.nearColour(s.pixel(...centre), [128, 128, 128], 30) &&
                             h.nearColour(s.pixel(centre[0] + 100, centre[1]), [181, 128, 128], 30);
        const screen = await h.waitForScreen(service.port, shows);
        assert.ok(!screen.error, screen.error + ': ' + screen.pixel(...centre) + ' / ' + screen.pixel(centre[0] + 100, centre[1]));
        assert.strictEqual(await page.call('UnableRenderViewLayout', {}), true);
      }],
      ['face registration ("SetFaceFilePath") of a picture at the file bound answers true and copies it; another page is not held', async () => {
        if (!jpeg) { console.log('     SKIPPED: the jpeg-js package is not installed'); return; }
        // The large JPEG with zeros after its end, as long as a picture file may be.
        const face = path.join(folder, 'bound-face.jpg');
        fs.copyFileSync(largeJpegIn(folder), face);
        fs.truncateSync(face, PICTURE_FILE_BOUND);
        const live = path.join(folder, 'live');
        fs.mkdirSync(live, { recursive: true });
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: live }), true);
        assert.strictEqual(await notHolding(page, other, 'SetFaceFilePath', { fileName: face }), true);
        const url = await page.event('PictureUrl', (p) => p.type === 0);
        const copies = fs.readdirSync(live, { recursive: true }).map(String).filter((name) => name.endsWith('.jpg'));
        assert.strictEqual(copies.length, 1, 'copies ' + JSON.stringify(copies) + ', ' + JSON.stringify(url));
        assert.strictEqual(fs.statSync(path.join(live, copies[0])).size, PICTURE_FILE_BOUND);
        fs.rmSync(live, { recursive: true, force: true });
        // One byte past the bound: refused before it is read, as at once.
        fs.truncateSync(face, PICTURE_FILE_BOUND + 1);
        fs.mkdirSync(live, { recursive: true });
        assert.strictEqual(await page.call('SetFaceFilePath', { fileName: face }), false);
        fs.rmSync(face);
      }],
      ['"ClipFacePicture" of an 8192 x 8192 face picture answers true and sends the cut; another page is not held', async () => {
        if (!jpeg) { console.log('     SKIPPED: the jpeg-js package is not installed'); return; }
        const live = path.join(folder, 'live-clip');
        fs.mkdirSync(live, { recursive: true });
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: live }), true);
        assert.strictEqual(await page.call('SetFaceFilePath', { fileName: largeJpegIn(folder) }), true);
        assert.strictEqual(await notHolding(page, other, 'ClipFacePicture', { nWidth: 8192, nHeight: 8192, left: 0, top: 0, right: 4096, bottom: 4096 }), true);
        const cut = await page.event('PictureUrl', (p) => p.type === 1 && /_clip\.jpg$/.test(p.url));
        assert.ok(cut.params.url.endsWith('_clip.jpg'), JSON.stringify(cut));
        assert.strictEqual(await page.call('ClipFacePicture', { nWidth: 0, nHeight: 8192, left: 0, top: 0, right: 1, bottom: 1 }), false);
        fs.rmSync(live, { recursive: true, force: true });
      }],
      ['a refused path still answers later with today\'s value', async () => {
        assert.strictEqual(await page.call('ReadFile', { fileName: '/etc/hostname' }), '');
        assert.strictEqual(await page.call('WriteFile', { fileName: '/etc/made-by-a-page', data: 'x', mode: 'w' }), 0);
        assert.strictEqual(await page.call('ReadBase64DataEx', { path: path.join(folder, 'missing.bin') }), '');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    opened.length = 0;
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  ok = (await largeFiles(out)) && ok;
  process.exit(ok ? 0 : 1);
}

// "ReadFile" and "WriteFile" of 50 MB, on a launcher of their own (their messages are past the default
// bounds): the file work is on the worker, the 50 MB request is parsed by the thread that read it and
// the 50 MB answer written there, and another page is not held.
async function largeFiles(out) {
  const text = largeText();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'slow-page-write-e2e-'));
  const settings = { pageFileFolders: [folder], webSocketMaxFrameBytes: 128 << 20, webSocketMaxMessageBytes: 128 << 20 };
  const service = await h.startPushport(out, { settings });
  const page = await openPage(service.port);
  const other = await openPage(service.port);
  return h.runChecks([
    ['"ReadFile" of 50 MB answers the file\'s text; another page is not held', async () => {
      const file = path.join(folder, 'large-read.txt');
      fs.writeFileSync(file, text);
      const result = await notHolding(page, other, 'ReadFile', { fileName: file });
      assert.strictEqual(result.length, text.length);
      assert.strictEqual(digest(result), digest(text));
    }],
    ['"WriteFile" of 50 MB answers 0 as at once and writes nothing; another page is not held', async () => {
      const file = path.join(folder, 'large-write.txt');
      assert.strictEqual(await notHolding(page, other, 'WriteFile', { fileName: file, data: text, mode: 'w' }), 0);
      assert.ok(!fs.existsSync(file), 'nothing was written');
    }],
  ]).finally(async () => {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });
}

main().catch((error) => { console.log('FAIL ' + (error && error.stack ? error.stack : error)); process.exit(1); });
