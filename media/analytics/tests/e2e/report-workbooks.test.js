// "MakeReport" into workbooks a user already has, end to end over the WebSocket through the launcher:
// a report adds its rows and keeps every other sheet and cell, or it answers false and the file stays
// byte for byte (md5). The workbooks are the committed ones other programs made
// (sheets/tests/workbooks), read back by an independent reader.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const SOURCE = path.join(__dirname, '..', '..', '..', '..');
const WORKBOOKS = path.join(SOURCE, 'sheets', 'tests', 'workbooks');
const READER = path.join(SOURCE, 'sheets', 'tests', 'read_workbook.py');
const RED = { red: 255, green: 0, blue: 0, alpha: 1 };
const BLUE = { red: 0, green: 0, blue: 255, alpha: 1 };

function md5(file) {
  return crypto.createHash('md5').update(fs.readFileSync(file)).digest('hex');
}

// The reader's view of the workbook; null when no reader is installed.
function read(file) {
  const run = childProcess.spawnSync('/usr/bin/python3', [READER, file], { encoding: 'utf8' });
  if (run.error || run.status === 77) { return null; }
  assert.strictEqual(run.status, 0, run.stdout + run.stderr);
  return JSON.parse(run.stdout);
}

function visitors(headers, rows) {
  return { reportType: 'CommonReport', nMaxData: 20, YCount: 4, RowHeader: headers,
           RowInformation: rows, RgbColor: [RED, BLUE], ShowNumber: true, title: 'Visitors' };
}

function cars(plate) {
  return { reportType: 'TrafficCar', Title: 'Cars', CellFormat: {}, Data: [{ Content: [plate, '1'] }] };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Panekit.so']);
  if (!fs.existsSync(path.join(out, 'Sheetio.so'))) { h.skip('the spreadsheet library is not built'); }
  const folder = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || '/tmp', 'report-workbooks-e2e-'));
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 15000 });
    const make = (data, target, nShapeType = 0) => page.call('MakeReport', {
      nTimeType: 0, nDirectionStat: 0, nShapeType, pchData: JSON.stringify(data), pchPicturePath: target });
    const copy = (name) => {
      const target = path.join(folder, name);
      fs.copyFileSync(path.join(WORKBOOKS, name), target);
      return target;
    };
    ok = await h.runChecks([
      ['a display to borrow the painter from', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
      }],
      ['a common report into workbooks with formulas, merges, dates and notes answers false and leaves them byte for byte', async () => {
        for (const name of ['rich.office.xls', 'formula.office.xls', 'merge.office.xls', 'note.office.xls', 'date.office.xls']) {
          const target = copy(name);
          const before = md5(target);
          assert.strictEqual(await make(visitors(['Day', 'In', 'Out'], [{ Day: '1', In: 2, Out: 3 }]), target), false, name);
          assert.strictEqual(md5(target), before, name);
        }
        assert.deepStrictEqual(fs.readdirSync(folder).filter((name) => !name.endsWith('.xls')), [], 'no temporary is left');
      }],
      ['a common report into a plain workbook adds its sheet and keeps the others cell for cell', async () => {
        const target = copy('plain.office.xls');
        const before = read(target);
        assert.strictEqual(await make(visitors(['Day', 'In', 'Out'], [{ Day: '1', In: 5, Out: 4 }]), target), true);
        if (before === null) { console.log('     SKIPPED the read-back: no workbook reader (python3-xlrd)'); return; }
        const after = read(target);
        assert.deepStrictEqual(after.sheets.slice(0, before.sheets.length), before.sheets);
        const added = after.sheets.find((sheet) => sheet.name === 'Visitors');
        assert.deepStrictEqual(added.rows.map((row) => row.map(String)), [['Day', 'In', 'Out'], ['1', '5', '4']]);
      }],
      ['headers other than the sheet\'s answer false and change nothing; the sheet\'s own headers append', async () => {
        const target = path.join(folder, 'plain.office.xls');
        const before = md5(target);
        assert.strictEqual(await make(visitors(['Day', 'Left', 'Right'], [{ Day: '2', Left: 1, Right: 1 }]), target), false);
        assert.strictEqual(md5(target), before);
        assert.strictEqual(await make(visitors(['Day', 'In', 'Out'], [{ Day: '2', In: 6, Out: 3 }]), target), true);
        const after = read(target);
        if (after === null) { return; }
        const sheet = after.sheets.find((each) => each.name === 'Visitors');
        assert.deepStrictEqual(sheet.rows.map((row) => row.map(String)), [['Day', 'In', 'Out'], ['1', '5', '4'], ['2', '6', '3']]);
      }],
      ['a traffic-car cell table into a .xlsx with formulas answers false byte for byte, into a plain one adds its row', async () => {
        for (const name of ['rich.openpyxl.xlsx', 'rich.office.xlsx', 'link.openpyxl.xlsx', 'note.office.xlsx']) {
          const target = copy(name);
          const before = md5(target);
          assert.strictEqual(await make(cars('B-1'), target), false, name);
          assert.strictEqual(md5(target), before, name);
        }
        const target = copy('date.openpyxl.xlsx');
        const before = read(target);
        assert.strictEqual(await make(cars('B-1'), target), true);
        if (before === null) { return; }
        const after = read(target);
        assert.deepStrictEqual(after.sheets[1], before.sheets[1], 'the dates and number formats of the other sheet stay');
        assert.strictEqual(after.sheets[0].cells.A4.value, 'B-1');
      }],
      ['a traffic-car report with nShapeType 1 replaces the earlier report with a whole new one', async () => {
        const target = path.join(folder, 'cars.xlsx');
        assert.strictEqual(await make(cars('OLD-1'), target, 1), true);
        assert.strictEqual(await make(cars('NEW-2'), target, 1), true);
        const book = read(target);
        if (book === null) { return; }
        const values = Object.values(book.sheets[0].cells).map((cell) => cell.value);
        assert.ok(values.includes('NEW-2') && !values.includes('OLD-1'), JSON.stringify(values));
        assert.deepStrictEqual(fs.readdirSync(folder).filter((name) => name.includes('.tmp')), [], 'no temporary is left');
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
