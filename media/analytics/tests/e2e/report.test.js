// "MakeReport" end to end over the WebSocket through the launcher: a common report of three
// categories and two series written as a 16-bit BMP (decoded here, each series' colour found in its
// bar columns), and a ".csv" path that answers false and writes nothing while no spreadsheet writer
// is installed.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const RED = [255, 0, 0];
const BLUE = [0, 0, 255];

function commonReport() {
  return {
    reportType: 'CommonReport', nMaxData: 20, YCount: 4, RowHeader: ['Day', 'In', 'Out'],
    RowInformation: [{ Day: '2023-05-01', In: 10, Out: 5 }, { Day: '2023-05-02', In: 4, Out: 8 }, { Day: '2023-05-03', In: 15, Out: 12 }],
    RgbColor: [{ red: RED[0], green: RED[1], blue: RED[2], alpha: 1 }, { red: BLUE[0], green: BLUE[1], blue: BLUE[2], alpha: 1 }],
    ShowNumber: true, title: 'Visitors',
  };
}

// The 16-bit BMP's colour at (x, y) from the top, as 8-bit channels.
function bmpPixel(bytes, x, y) {
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  const at = bytes.readUInt32LE(10) + (height - 1 - y) * width * 2 + x * 2;
  const value = bytes.readUInt16LE(at);
  return [((value >> 10) & 31) << 3, ((value >> 5) & 31) << 3, (value & 31) << 3];
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  const folder = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || '/tmp', 'report-e2e-'));
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 15000 });
    ok = await h.runChecks([
      ['a display to borrow the painter from', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
      }],
      ['a common report to a .bmp path is a 16-bit picture with each series\' colour in its bars', async () => {
        const target = path.join(folder, 'charts', 'visitors.bmp');
        assert.strictEqual(await page.call('MakeReport', { nTimeType: 0, nDirectionStat: 0, nShapeType: 0,
                                                           pchData: JSON.stringify(commonReport()), pchPicturePath: target }), true);
        const bytes = fs.readFileSync(target);
        assert.strictEqual(bytes.toString('latin1', 0, 2), 'BM');
        assert.strictEqual(bytes.readInt32LE(18), 1060);
        assert.strictEqual(bytes.readInt32LE(22), 700);
        assert.strictEqual(bytes.readUInt16LE(28), 16);
        assert.strictEqual(bytes.length, 1060 * 1400 + 54);
        // Categories of 100 pixels from x 80; two series: bars of 30 at +20 and +50.
        for (let category = 0; category < 3; ++category) {
          const x = 80 + 100 * category;
          assert.deepStrictEqual(bmpPixel(bytes, x + 30, 615), [248, 0, 0], 'the red bar of category ' + category);
          assert.deepStrictEqual(bmpPixel(bytes, x + 60, 615), [0, 0, 248], 'the blue bar of category ' + category);
        }
      }],
      ['a .csv path is written by the installed spreadsheet writer, or answers false without it', async () => {
        const target = path.join(folder, 'tables', 'visitors.csv');
        const written = await page.call('MakeReport', { nTimeType: 0, nDirectionStat: 0, nShapeType: 0,
                                                        pchData: JSON.stringify(commonReport()), pchPicturePath: target });
        if (!fs.existsSync(path.join(out, 'Sheetio.so'))) {
          assert.strictEqual(written, false);
          assert.ok(!fs.existsSync(target));
          return;
        }
        assert.strictEqual(written, true);
        const text = fs.readFileSync(target, 'latin1');
        console.log('     the table: ' + JSON.stringify(text.slice(0, 120)));
        const lines = text.replace(/^\u00ef\u00bb\u00bf/, '').split('\r\n').filter((line) => line);
        assert.deepStrictEqual(lines, ['"Day","In","Out"', '"2023-05-01","10","5"', '"2023-05-02","4","8"', '"2023-05-03","15","12"']);
      }],
      ['a .xls path becomes a workbook whose sheet holds the same rows, read back by an independent reader', async () => {
        if (!fs.existsSync(path.join(out, 'Sheetio.so'))) { return; }
        const target = path.join(folder, 'tables', 'visitors.xls');
        assert.strictEqual(await page.call('MakeReport', { nTimeType: 0, nDirectionStat: 0, nShapeType: 0,
                                                           pchData: JSON.stringify(commonReport()), pchPicturePath: target }), true);
        const reader = path.join(__dirname, '..', '..', '..', '..', 'sheets', 'tests', 'read_workbook.py');
        const read = childProcess.spawnSync('/usr/bin/python3', [reader, target], { encoding: 'utf8' });
        if (read.error || read.status === 77) { console.log('     SKIPPED: no workbook reader (python3-xlrd)'); return; }
        assert.strictEqual(read.status, 0, read.stdout + read.stderr);
        const rows = JSON.parse(read.stdout).sheets[0].rows.map((row) => row.map(String));
        assert.deepStrictEqual(rows, [['Day', 'In', 'Out'], ['2023-05-01', '10', '5'], ['2023-05-02', '4', '8'], ['2023-05-03', '15', '12']]);
      }],
      ['a traffic-car report to .xls keeps a value holding the row separator whole, read back cell for cell', async () => {
        if (!fs.existsSync(path.join(out, 'Sheetio.so'))) { return; }
        const target = path.join(folder, 'tables', 'cars.xls');
        const row = ['a",;.?"b', 'x,;.?y', 'plain'];
        const data = { reportType: 'TrafficCar', Title: 'Cars', RowHeader: ['A', 'B', 'C'],
                       RowInformation: [{ A: row[0], B: row[1], C: row[2] }] };
        assert.strictEqual(await page.call('MakeReport', { nTimeType: 0, nDirectionStat: 0, nShapeType: 0,
                                                           pchData: JSON.stringify(data), pchPicturePath: target }), true);
        const reader = path.join(__dirname, '..', '..', '..', '..', 'sheets', 'tests', 'read_workbook.py');
        const read = childProcess.spawnSync('/usr/bin/python3', [reader, target], { encoding: 'utf8' });
        if (read.error || read.status === 77) { console.log('     SKIPPED: no workbook reader (python3-xlrd)'); return; }
        assert.strictEqual(read.status, 0, read.stdout + read.stderr);
        assert.deepStrictEqual(JSON.parse(read.stdout).sheets[0].rows, [['A', 'B', 'C'], row]);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
