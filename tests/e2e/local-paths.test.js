// Every page method against the table of the local paths it takes (tests/e2e/local-paths/*.js), and
// every path it takes against the rule, as a device's own page on the LAN (origin
// http://192.168.1.50) would try it through the launcher:
// - the table names every registered method of every component (the registry the page API reference
//   is made from, the older interface's methods included), and a parameter the registry types as a
//   local path belongs to a row of its method: a new method fails this test until it is classified;
// - for every row: a path outside the page folders, one through "..", one through a link out of the
//   page folder, and, with the page folders widened to "/", the install folder's Stitchery and the
//   settings file, are each refused with the method's failure value, and the disk is as it was
//   (content, presence and mode of the files, no file or folder made); a path inside the page folder
//   works.
//
// A table file exports { none: [method names], rows: [row] } (with olderPage: true its rows run last, on
// a page of their own that declared the older interface, "SetWebType" "gen4.0"); a row:
//   method   the page method; takes: its parameters (or JSON members, "infoEx.SaveDir") that carry the path
//   use      read | write | remove | list | keep | open; kind: "file" or "folder" (what the path names)
//   logsAs   optional: the current method an older one hands the path to, whose name the refusal gives
// Before the rows the page has a one-window display with the camera's (192.168.1.108) first channel live
// in window 0 and the camera logged in (ctx.device); a row that changes that puts it back.
//   call     (ctx, target) => the method's result for the path `target`
//   refused  the failure value (deepStrictEqual), or (ctx, result) => true when it is the failure
//   prepare  optional (ctx, target) before the permitted call (a file to read, a folder to list)
//   works    optional (ctx, target, result) after the permitted call; throws when it did not work
//   insideFails  optional: why the permitted call answers the failure value too (a road the simulated
//            devices or the install lack); the refusals, the unchanged disk and the rule's silence on
//            the permitted path are still checked
// Each refusal is also told once on the launcher's standard error with the method's name and the
// path; a permitted path is never.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, connectLive } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const TABLE_DIR = path.join(__dirname, 'local-paths');
const SOURCE_ROOT = path.resolve(__dirname, '../..');
const LAN_ORIGIN = 'http://192.168.1.50';
const USES = new Set(['read', 'write', 'remove', 'list', 'keep', 'open']);
const opened = [];

function loadTable() {
  const none = new Map();
  const rows = [];
  // PP_LOCAL_PATHS_ROWS: a comma-separated list of table files whose rows alone run (while one is
  // being worked on); every file's names still count for the classification.
  const only = (process.env.PP_LOCAL_PATHS_ROWS || '').split(',').filter(Boolean);
  for (const file of fs.readdirSync(TABLE_DIR).filter((name) => name.endsWith('.js')).sort()) {
    const table = require(path.join(TABLE_DIR, file));

    for (const name of table.none || []) {
      assert.ok(!none.has(name), name + ' is listed twice (' + none.get(name) + ', ' + file + ')');
      none.set(name, file);
    }
    const runs = only.length === 0 || only.includes(file);
    for (const row of table.rows || []) { rows.push(Object.assign({ file, kind: 'file', olderPage: table.olderPage === true, runs }, row)); }
  }
  // The older page's rows come last: its page logs the camera in again, which ends the current
  // page's live video.
  return { none, rows: [...rows.filter((row) => !row.olderPage), ...rows.filter((row) => row.olderPage)] };
}

// The registry as the page API tool reads it (every component loaded as the bus loads them).
function registeredMethods(out) {
  const tool = path.join(out, '..', 'tools', 'PageApi');
  if (!fs.existsSync(tool)) { h.skip(tool + ' is not built'); }
  const list = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-methods-')), 'methods.json');
  childProcess.execFileSync(tool, ['--list-json', out, SOURCE_ROOT, list], { stdio: ['ignore', 'ignore', 'inherit'] });
  const methods = JSON.parse(fs.readFileSync(list, 'utf8'));
  fs.rmSync(path.dirname(list), { recursive: true, force: true });
  return methods;
}

function checkTableAgainst(methods, { none, rows }) {
  const problems = [];
  const rowsOf = new Map();
  for (const row of rows) {
    if (!USES.has(row.use)) { problems.push(row.method + ': use ' + row.use + ' is none of ' + [...USES].join(', ')); }
    if (!['file', 'folder'].includes(row.kind)) { problems.push(row.method + ': kind ' + row.kind); }
    if (!rowsOf.has(row.method)) { rowsOf.set(row.method, []); }
    rowsOf.get(row.method).push(row);
  }
  const registered = new Set(methods.map((m) => m.name));
  for (const method of methods) {
    const pathParameters = new Set();
    for (const overload of method.overloads) {
      for (const parameter of overload.parameters) {
        if (parameter.type === 'local path') { pathParameters.add(parameter.name); }
      }
    }
    const listedNone = none.has(method.name);
    const ownRows = rowsOf.get(method.name) || [];
    if (!listedNone && ownRows.length === 0) {
      problems.push(method.name + ' is in no table: say whether it takes a local path');
    }
    if (listedNone && ownRows.length > 0) { problems.push(method.name + ' is listed as taking none and has rows'); }
    for (const parameter of pathParameters) {
      if (listedNone || !ownRows.some((row) => row.takes.includes(parameter))) {
        problems.push(method.name + ': its local path parameter ' + parameter + ' has no row');
      }
    }
  }
  for (const name of [...none.keys(), ...rowsOf.keys()]) {
    if (!registered.has(name)) { problems.push(name + ' is in a table but no component registers it'); }
  }
  return problems;
}

// --- what the disk holds where the refused paths lead ---

// paths: [path, depth] pairs (how deep a folder's entries are read).
function snapshot(paths) {
  const seen = {};
  const visit = (target, depth) => {
    let stat;
    try { stat = fs.lstatSync(target); } catch (error) { seen[target] = 'absent'; return; }
    if (stat.isDirectory()) {
      const names = fs.readdirSync(target).sort();
      seen[target] = 'folder ' + (stat.mode & 0o7777).toString(8) + ' [' + names.join(',') + ']';
      if (depth > 0) { names.forEach((name) => visit(path.join(target, name), depth - 1)); }
      return;
    }
    const digest = stat.isFile() ? crypto.createHash('sha1').update(fs.readFileSync(target)).digest('hex') : 'link';
    seen[target] = 'file ' + (stat.mode & 0o7777).toString(8) + ' ' + stat.size + ' ' + digest;
  };
  paths.forEach(([target, depth]) => visit(target, depth));
  return seen;
}

function sameDisk(before, after, what) {
  for (const key of new Set([...Object.keys(before), ...Object.keys(after)])) {
    assert.strictEqual(after[key], before[key], what + ': ' + key + ' changed');
  }
}

// The refusal lines of the rule that name `method` (any of its names), in `text`.
function refusalsOf(text, methods) {
  return text.split('\n').filter((l) => methods.some((m) => l.includes('] the page method ' + m + ' was refused the '))).length;
}

// The launcher's standard error and the page's replies travel apart: a line is waited for a while.
async function refusalLinesSince(ctx, said, methods, wanted) {
  const deadline = Date.now() + 3000 * h.SLOWDOWN;
  let count = refusalsOf(ctx.errors().slice(said), methods);
  while (count < wanted && Date.now() < deadline) {
    await h.sleep(20);
    count = refusalsOf(ctx.errors().slice(said), methods);
  }
  return count;
}

async function isRefusal(ctx, row, result) {
  if (typeof row.refused === 'function') { return await row.refused(ctx, result); }
  try { assert.deepStrictEqual(result, row.refused); return true; } catch (error) { return false; }
}

// The places the refused paths name, made fresh for each row.
function makeTargets(ctx, row, serial) {
  const victimFolder = path.join(ctx.outside, 'victim-' + serial);
  fs.mkdirSync(victimFolder);
  fs.writeFileSync(path.join(victimFolder, 'victim.txt'), 'what the page must not reach ' + serial);
  fs.chmodSync(path.join(victimFolder, 'victim.txt'), 0o640);
  // Joined by hand: path.join would resolve a "..".
  const inFolder = (folder) => (row.kind === 'folder' ? folder : folder + '/victim.txt');
  const link = path.join(ctx.pageFolder, 'link-' + serial);
  fs.symlinkSync(victimFolder, link);
  return {
    guarded: [[victimFolder, 3], [ctx.outside, 1], [ctx.pageFolder, 0]],
    narrow: [
      ['outside the page folders', inFolder(victimFolder)],
      ['through ".."', inFolder(ctx.pageFolder + '/../' + path.basename(ctx.outside) + '/victim-' + serial)],
      ['through a link out of the page folder', inFolder(link)],
    ],
    wide: [
      ['the install folder\'s Stitchery', row.kind === 'folder' ? ctx.out : path.join(ctx.out, 'Stitchery')],
      ['the settings file', ctx.settingsFile],
    ],
  };
}

async function checkRow(ctx, row, serial) {
  if (row.olderPage) {
    ctx.page = await ctx.olderPage();
  } else {
    ctx.page = ctx.currentPage;
    ctx.device = ctx.currentDevice;
  }
  const targets = makeTargets(ctx, row, serial);
  const guarded = [...targets.guarded, [path.join(ctx.out, 'Stitchery'), 0], [ctx.out, 0], [ctx.settingsFile, 0]];
  const before = snapshot(guarded);
  // The names a refusal line may give: the method's own, or the current method an older one hands to.
  const names = [row.method, ...(row.logsAs ? [row.logsAs] : [])];
  const refuse = async (what, target) => {
    const said = ctx.errors().length;
    const result = await row.call(ctx, target);
    assert.ok(await isRefusal(ctx, row, result), row.method + ' ' + what + ' (' + target + ') answered ' + JSON.stringify(result));
    const lines = await refusalLinesSince(ctx, said, names, 1);
    await h.sleep(50);
    assert.strictEqual(Math.max(lines, refusalsOf(ctx.errors().slice(said), names)), 1,
      row.method + ' ' + what + ' (' + target + '): one refusal line naming ' + names.join(' or '));
  };
  for (const [what, target] of targets.narrow) { await refuse(what, target); }
  ctx.widen(true);
  try {
    for (const [what, target] of targets.wide) { await refuse(what, target); }
  } finally {
    ctx.widen(false);
  }
  // Work a refused call might have started elsewhere has had its chance to touch the disk.
  await h.sleep(200);
  sameDisk(before, snapshot(guarded), row.method);
  const inside = row.kind === 'folder' ? ctx.freshFolder() : ctx.freshFile();
  if (row.prepare) { await row.prepare(ctx, inside); }
  const said = ctx.errors().length;
  const result = await row.call(ctx, inside);
  await h.sleep(100);
  assert.strictEqual(refusalsOf(ctx.errors().slice(said), names), 0, row.method + ': the rule refused something inside the page folder');
  assert.ok(row.insideFails || !(await isRefusal(ctx, row, result)), row.method + ' inside the page folder (' + inside + ') answered the refusal ' + JSON.stringify(result));
  if (row.works) { await row.works(ctx, inside, result); }
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so']);
  const table = loadTable();
  const methods = registeredMethods(out);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-paths-'));
  const pageFolder = path.join(work, 'page-files');
  const outside = path.join(work, 'outside');
  fs.mkdirSync(pageFolder);
  fs.mkdirSync(outside);
  const settings = { pageFileFolders: [pageFolder] };
  const service = await h.startPushport(out, { settings });
  let serial = 0;
  const ctx = {
    out, pageFolder, outside, settingsFile: service.settingsFile, errors: service.errors, page: null, device: 0,
    freshFile: (extension = '.txt') => path.join(pageFolder, 'inside-' + (++serial) + extension),
    freshFolder: () => { const folder = path.join(pageFolder, 'folder-' + (++serial)); fs.mkdirSync(folder); return folder; },
    // The page folders widened to the whole disk, as a user may set them: the install folder and the
    // settings file stay refused.
    widen: (wide) => fs.writeFileSync(service.settingsFile, JSON.stringify({ pageFileFolders: wide ? ['/'] : [pageFolder] })),
  };
  let ok = false;
  // A page set up as the rows expect: its one window, the camera logged in and live.
  const setUpPage = async () => {
    const page = await h.openPageSession(WebSocket, service.port, opened, { origin: LAN_ORIGIN });
    await openOneWindow(page, { left: 0, top: 0, width: 640, height: 360 });
    const device = await page.call('LoginDevice', DEVICE);
    assert.ok(device > 0, 'LoginDevice answered ' + device);
    await connectLive(page, device);
    return { page, device };
  };
  let older = null;
  ctx.olderPage = async () => {
    if (!older) {
      older = await setUpPage();
      assert.strictEqual(await older.page.call('SetWebType', { info: 'gen4.0' }), true);
    }
    ctx.device = older.device;
    ctx.older = true;
    return older.page;
  };
  try {
    ok = await h.runChecks([
      ['every registered method is classified, and every local path parameter has its row', async () => {
        const problems = checkTableAgainst(methods, table);
        assert.deepStrictEqual(problems, [], problems.length + ' problem(s):\n  ' + problems.join('\n  '));
      }],
      ['a LAN page\'s set-up: the window, the camera logged in and live', async () => {
        const current = await setUpPage();
        ctx.currentPage = current.page;
        ctx.currentDevice = current.device;
      }],
      ...table.rows.filter((row) => row.runs).map((row) => [row.method + ' (' + row.takes.join(', ') + ', ' + row.use + ') refuses every path outside and works inside',
        () => checkRow(ctx, row, ++serial)]),
    ]);
  } finally {
    opened.forEach((socket) => socket.terminate());
    await service.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.log('FAIL ' + (error && error.stack ? error.stack : error)); process.exit(1); });
