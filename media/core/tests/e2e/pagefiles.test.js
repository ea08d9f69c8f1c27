// What a page from the LAN (a WebSocket with the origin http://192.168.1.50) may do with local files,
// through the launcher: every method that reads a file, removes one, writes the page's bytes into one
// or sends one to a device works inside the folder the launcher's settings list ("pageFileFolders")
// and on a path the file dialog returned, and is refused, with the disk unchanged, outside it: a
// plain path, one through "..", one through a link out of the folder, and a system file; a storage
// folder the page sets ("SetStoragePath", the older "SetConfigPath") outside them is refused and does
// not widen them.
// Writes and removals aim at the test's own files and at an absent name under /etc, never at a file
// the machine needs.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const LAN_ORIGIN = 'http://192.168.1.50';

async function openLanPage(port, opened) {
  const socket = new WebSocket('ws://127.0.0.1:' + port + '/', { origin: LAN_ORIGIN });
  opened.push(socket);
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  return new h.PageSession(socket, { waitMs: 10000, callMs: 15000 });
}

// Every entry below `folder` (links not followed): path -> the content, or a mark for a folder or link.
function snapshot(folder) {
  const entries = {};
  const walk = (at) => {
    for (const name of fs.readdirSync(at)) {
      const full = path.join(at, name);
      const stat = fs.lstatSync(full);
      if (stat.isSymbolicLink()) {
        entries[full] = 'link to ' + fs.readlinkSync(full);
      } else if (stat.isDirectory()) {
        entries[full] = 'folder';
        walk(full);
      } else {
        entries[full] = fs.readFileSync(full).toString('base64');
      }
    }
  };
  walk(folder);
  return entries;
}

// A loopback HTTPS server on port 443 (where link downloads go) of an address of its own, with a
// certificate made for the run for that address, which the launcher trusts (SSL_CERT_FILE names it
// as its trusted certificates); null when that cannot be had.
async function startLinkServer(folder) {
  const key = path.join(folder, 'key.pem');
  const cert = path.join(folder, 'cert.pem');
  const address = '127.77.' + (process.pid % 250 + 1) + '.' + (Math.floor(Math.random() * 250) + 1);
  const made = childProcess.spawnSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key,
                                                  '-out', cert, '-days', '1', '-subj', '/CN=pagefiles',
                                                  '-addext', 'subjectAltName=IP:' + address], { stdio: 'ignore' });
  if (made.status !== 0) { return null; }
  const requests = [];
  const body = Buffer.from('the linked bytes');
  const server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) }, (request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
    response.end(body);
  });
  const listening = await new Promise((resolve) => {
    server.once('error', () => resolve(false));
    server.listen(443, address, () => resolve(true));
  });
  if (!listening) { return null; }
  return { link: 'https://' + address + '/linked.bin', body, requests, cert, close: () => server.close() };
}

function commonReport() {
  return {
    reportType: 'CommonReport', nMaxData: 20, YCount: 4, RowHeader: ['Day', 'In', 'Out'],
    RowInformation: [{ Day: '2023-05-01', In: 10, Out: 5 }, { Day: '2023-05-02', In: 4, Out: 8 }],
    RgbColor: [{ red: 255, green: 0, blue: 0, alpha: 1 }, { red: 0, green: 0, blue: 255, alpha: 1 }],
    ShowNumber: true, title: 'Visitors',
  };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Panekit.so']);
  const scratch = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'pagefiles-')));
  const allowed = path.join(scratch, 'allowed');
  const outside = path.join(scratch, 'outside');
  const chosen = path.join(scratch, 'chosen');
  for (const folder of [allowed, outside, chosen]) { fs.mkdirSync(folder); }
  fs.writeFileSync(path.join(outside, 'kept.txt'), 'kept');
  fs.symlinkSync(outside, path.join(allowed, 'link'));
  fs.writeFileSync(path.join(chosen, 'opened.txt'), 'opened');
  fs.writeFileSync(path.join(chosen, 'other.txt'), 'other');
  // The user's answers to the two dialogs the page opens, in order.
  const answers = path.join(scratch, 'dialog-answers.txt');
  fs.writeFileSync(answers, path.join(chosen, 'opened.txt') + '\n' + path.join(chosen, 'saved.txt') + '\n');
  const systemProbe = '/etc/pp-page-probe-' + process.pid;
  const links = await startLinkServer(scratch);
  const env = Object.assign({ PP_DIALOG_ANSWERS: answers }, links ? { SSL_CERT_FILE: links.cert } : {});
  const service = await h.startPushport(out, { env, settings: { pageFileFolders: [allowed] } });
  const opened = [];
  let ok = false;
  let page = null;
  let uploads = 0;
  // A name on the device for each upload; what arrived there is fetched back into the allowed folder.
  const remoteName = () => 'sent-' + (++uploads) + '.txt';
  const receivedByDevice = async (name) => page.call('DownloadFile', { RemotePath: '/mnt/up/' + name, LocalPath: path.join(allowed, 'back-' + name) });

  // One row per method: its parameters for a path, what a refused path answers, and a check that a
  // path inside works as before (a file of its own in `folder`).
  const read = (file) => fs.readFileSync(file, 'utf8');
  const kept = (folder, name) => { const file = path.join(folder, name); fs.writeFileSync(file, 'kept'); return file; };
  const rows = [
    { method: 'ReadBase64Data', reads: true, params: (p) => ({ path: p, nmaxlen: 0 }), refused: '',
      works: async (folder) => assert.strictEqual(await page.call('ReadBase64Data', { path: kept(folder, 'a.txt'), nmaxlen: 0 }), 'a2VwdA==') },
    { method: 'ReadBase64DataEx', reads: true, params: (p) => ({ path: p }), refused: '',
      works: async (folder) => assert.strictEqual(await page.call('ReadBase64DataEx', { path: kept(folder, 'b.txt') }), 'a2VwdA==') },
    { method: 'ReadFile', reads: true, params: (p) => ({ fileName: p }), refused: '',
      works: async (folder) => assert.strictEqual(await page.call('ReadFile', { fileName: kept(folder, 'c.txt') }), 'kept') },
    { method: 'GetFileEncoding', reads: true, params: (p) => ({ fileName: p }), refused: '',
      works: async (folder) => assert.strictEqual(await page.call('GetFileEncoding', { fileName: kept(folder, 'd.txt') }), 'UTF-8') },
    { method: 'UploadFile', reads: true, params: (p) => ({ LocalPath: p, RemotePath: '/mnt/up/', szRemoteFileName: remoteName() }), refused: false,
      sendsToDevice: true,
      works: async (folder) => {
        const name = remoteName();
        assert.strictEqual(await page.call('UploadFile', { LocalPath: kept(folder, 'e.txt'), RemotePath: '/mnt/up/', szRemoteFileName: name }), true);
        assert.strictEqual(await receivedByDevice(name), true, 'the device holds the file');
      } },
    { method: 'SubcontractUploadFile', reads: true, params: (p) => ({ LocalPath: p, RemotePath: '/mnt/up/', RemoteFileName: remoteName(), size: 2 }), refused: 0,
      sendsToDevice: true,
      works: async (folder) => {
        const name = remoteName();
        assert.strictEqual(await page.call('SubcontractUploadFile', { LocalPath: kept(folder, 'f.txt'), RemotePath: '/mnt/up/', RemoteFileName: name, size: 2 }), 1);
        assert.strictEqual(await receivedByDevice(name), true, 'the device holds the file');
      } },
    { method: 'WriteBase64Data', params: (p) => ({ path: p, data: 'bmV3', mode: 'wb' }), refused: false,
      works: async (folder) => {
        const file = kept(folder, 'g.txt');
        assert.strictEqual(await page.call('WriteBase64Data', { path: file, data: 'bmV3', mode: 'wb' }), true);
        assert.strictEqual(read(file), 'new');
      } },
    { method: 'WriteFile', params: (p) => ({ fileName: p, data: 'new', mode: 'wb' }), refused: 0,
      works: async (folder) => {
        const file = kept(folder, 'h.txt');
        assert.strictEqual(await page.call('WriteFile', { fileName: file, data: 'new', mode: 'wb' }), 3);
        assert.strictEqual(read(file), 'new');
      } },
    { method: 'WritePlateLibFile', params: (p) => ({ fileName: p, data: 'new', mode: 'wb', encode: '' }), refused: 0,
      works: async (folder) => {
        const file = path.join(folder, 'plates.csv');
        assert.strictEqual(await page.call('WritePlateLibFile', { fileName: file, data: 'new', mode: 'wb', encode: '' }), 3);
        assert.strictEqual(read(file), '\ufeffnew');
      } },
    { method: 'RemoveFile', removes: true, params: (p) => ({ fileName: p }), refused: false,
      works: async (folder) => {
        const file = kept(folder, 'i.txt');
        assert.strictEqual(await page.call('RemoveFile', { fileName: file }), true);
        assert.ok(!fs.existsSync(file));
      } },
    { method: 'DownloadByLink', params: (p) => ({ link: links ? links.link : 'https://127.0.0.1/x.bin', fileName: p }), refused: 0,
      asksTheLinkServer: true,
      works: async (folder) => {
        if (!links) { console.log('     SKIPPED the download by link inside: no loopback HTTPS server on port 443'); return; }
        const file = path.join(folder, 'linked.bin');
        const before = page.eventsNamed('downloadLink').length;
        assert.ok(await page.call('DownloadByLink', { link: links.link, fileName: file }) > 0);
        const results = await page.waitForEvents('downloadLink', before + 1);
        assert.strictEqual(results[before].success, true);
        assert.ok(fs.readFileSync(file).equals(links.body));
      } },
    { method: 'MakeReport', report: true,
      params: (p) => ({ nTimeType: 0, nDirectionStat: 0, nShapeType: 0, pchData: JSON.stringify(commonReport()), pchPicturePath: p }), refused: false,
      works: async (folder) => {
        const file = path.join(folder, 'charts', 'visitors.bmp');
        assert.strictEqual(await page.call('MakeReport', { nTimeType: 0, nDirectionStat: 0, nShapeType: 0, pchData: JSON.stringify(commonReport()), pchPicturePath: file }), true);
        assert.strictEqual(fs.readFileSync(file).toString('latin1', 0, 2), 'BM');
      } },
  ];
  // The refused paths: a reader is aimed at the test's file and at a system file, a writer at the
  // test's file and at new names (a report also at a new folder).
  const refusedPaths = (row) => {
    if (row.reads) {
      return [path.join(outside, 'kept.txt'), path.join(allowed, '..', 'outside', 'kept.txt'), path.join(allowed, 'link', 'kept.txt'), '/etc/passwd'];
    }
    if (row.removes) {
      return [path.join(outside, 'kept.txt'), path.join(allowed, '..', 'outside', 'kept.txt'), path.join(allowed, 'link', 'kept.txt'), systemProbe];
    }
    if (row.report) {
      return [path.join(outside, 'made', 'report.bmp'), path.join(allowed, '..', 'outside', 'made', 'report.bmp'),
              path.join(allowed, 'link', 'made', 'report.bmp'), systemProbe + '/report.bmp'];
    }
    return [path.join(outside, 'kept.txt'), path.join(outside, 'new.txt'), path.join(allowed, '..', 'outside', 'new.txt'),
            path.join(allowed, 'link', 'new.txt'), systemProbe];
  };
  const refuseEverywhere = async (when) => {
    const before = snapshot(scratch);
    delete before[answers];
    const asked = links ? links.requests.length : 0;
    for (const row of rows) {
      for (const target of refusedPaths(row)) {
        const sentName = row.sendsToDevice ? 'sent-' + (uploads + 1) + '.txt' : null;
        const params = row.params(target);
        assert.strictEqual(await page.call(row.method, params), row.refused, row.method + ' ' + target + ' ' + when);
        if (sentName) {
          assert.strictEqual(await receivedByDevice(sentName), false, row.method + ' ' + target + ': the device received nothing');
        }
      }
    }
    const after = snapshot(scratch);
    delete after[answers];
    assert.deepStrictEqual(after, before, 'the disk is unchanged ' + when);
    assert.ok(!fs.existsSync(systemProbe), 'nothing was made under /etc');
    assert.ok(fs.existsSync('/etc/passwd'));
    if (links) { assert.strictEqual(links.requests.length, asked, 'no link was asked for'); }
  };

  try {
    ok = await h.runChecks([
      ['a page from the LAN opens its window and logs in a device', async () => {
        page = await openLanPage(service.port, opened);
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        assert.ok(await page.call('LoginDevice', DEVICE) > 0);
      }],
      ['inside the folder of the settings every method works as before', async () => {
        for (const row of rows) { await row.works(allowed); }
      }],
      ['outside it, through "..", through a link out of it and on a system path every method is refused', async () => {
        await refuseEverywhere('');
      }],
      ['storage folders outside the page folders are refused and do not widen the folders it may use', async () => {
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: '/' }), false);
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'pic', path: outside }), false);
        assert.notStrictEqual(await page.call('GetStoragePath', { pathKey: 'LiveSnapshot' }), '/');
        await refuseEverywhere('after SetStoragePath');
        assert.strictEqual(await page.call('SetWebType', { info: 'gen4.0' }), true);
        assert.strictEqual(await page.call('SetConfigPath', { type: 1, path: outside }), false);
        await refuseEverywhere('after SetConfigPath');
      }],
      ['a file the user chose in the open and the save dialog may be read and written', async () => {
        assert.strictEqual(await page.call('SelectOpenFile', { filter: 'Texts|*.txt' }), true);
        await page.event('OpenFileSelected');
        assert.strictEqual(await page.call('ReadFile', { fileName: path.join(chosen, 'opened.txt') }), 'opened');
        assert.strictEqual(await page.call('ReadFile', { fileName: path.join(chosen, 'other.txt') }), '', 'only the chosen file');
        assert.strictEqual(await page.call('SelectSaveFile', { filter: 'Texts|*.txt', defaultName: 'saved.txt' }), true);
        await page.event('SaveFileSelected');
        assert.strictEqual(await page.call('WriteBase64Data', { path: path.join(chosen, 'saved.txt'), data: 'c2F2ZWQ=', mode: 'wb' }), true);
        assert.strictEqual(read(path.join(chosen, 'saved.txt')), 'saved');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    if (links) { links.close(); }
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.rmSync(systemProbe, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
