// The device's own web interface seen from the page: a Node.js `ws` client logs in to a simulated
// device whose web interface (a Node.js server asking for Digest credentials) holds a configuration
// backup; the page saves it into a folder the settings let it use, uploads it back, sets the device
// clock, and a title that would split the request is refused.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { startDeviceWeb } = require('./device-web');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const openPage = (port, opened) => h.openPageSession(WebSocket, port, opened, { waitMs: 15000, callMs: 20000 });

async function main() {
  const out = h.requireInstall();
  if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Devlink.so'))) { h.skip('the media component or the device client is not built'); }
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'deviceweb-'));
  // The folder the launcher's settings let a page use.
  const allowed = path.join(storage, 'allowed');
  fs.mkdirSync(allowed);
  const backup = Buffer.alloc(3000);
  for (let i = 0; i < backup.length; ++i) { backup[i] = (i * 13 + 5) & 255; }
  const web = await startDeviceWeb({ user: 'admin', password: 'secret1', backup });
  // The simulated device answers the SDK's login; its web interface is the server above.
  const device = { address: '127.0.0.1', port: web.port, channels: 1, user: 'admin', password: 'secret1' };
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [device] }));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile }, settings: { pageFileFolders: [allowed] } });
  const opened = [];
  let ok = false;
  try {
    ok = await h.runChecks([
      ['a page saves the device configuration into a folder it may use and uploads it back', async () => {
        const page = await openPage(service.port, opened);
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        const login = { ip: '127.0.0.1', svrPort: web.port, userName: 'admin', password: 'secret1', rtspPort: 554, protocol: 'TCP' };
        assert.ok((await page.call('LoginDevice', login)) > 0);
        const target = path.join(allowed, 'saved.backup');
        const outside = path.join(storage, 'saved.backup');
        assert.strictEqual(await page.call('ExportConfigFile', { sessionID: 'web1', fileName: outside }), false, 'outside the page folders');
        assert.strictEqual(await page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: storage }), false, 'a storage folder outside them is refused');
        assert.strictEqual(await page.call('ExportConfigFile', { sessionID: 'web1', fileName: outside }), false, 'a storage folder does not widen them');
        assert.strictEqual(await page.call('ExportConfigFile', { sessionID: 'web;1', fileName: target }), false, 'no cookie value');
        fs.writeFileSync(target, 'earlier');

        assert.strictEqual(await page.call('ExportConfigFile', { sessionID: 'web1', fileName: target }), true);
        const [exported] = await page.waitForEvents('ConfigFileExported', 1);
        assert.deepStrictEqual(exported, { success: true, code: 0, error: 'success' });
        assert.ok(fs.readFileSync(target).equals(backup), 'the file holds the backup');
        assert.deepStrictEqual(fs.readdirSync(allowed).sort(), ['saved.backup']);
        assert.deepStrictEqual(fs.readdirSync(storage).sort(), ['allowed', 'devices.json']);
        const asked = web.state.requests.filter((r) => r.url === '/Onvif/device_service/ConfigExport');
        assert.strictEqual(asked.length, 2, 'one challenge, then the export');
        assert.strictEqual(asked[1].headers.cookie, 'QWebClientSessionID=web1');

        assert.strictEqual(await page.call('ImportConfigFile', { sessionID: 'web1', fileName: target }), true);
        const [imported] = await page.waitForEvents('ConfigFileImported', 1);
        assert.deepStrictEqual(imported, { success: true, code: 0, error: 'success' });
        assert.strictEqual(web.state.imports.length, 1);
        const form = web.state.imports[0].body;
        assert.strictEqual(Number(web.state.imports[0].headers['content-length']), form.length);
        assert.ok(form.indexOf(backup) > 0, 'the form carries the file');
        assert.strictEqual(form.subarray(form.length - 44).toString(), '\r\n------WebKitFormBoundaryeE1nkZaCtAvC5aDL--');
      }],
      ['a page sets the device clock, and a title that would split the request is refused', async () => {
        const page = await openPage(service.port, opened);
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        const login = { ip: '127.0.0.1', svrPort: web.port, userName: 'admin', password: 'secret1', rtspPort: 554, protocol: 'TCP' };
        assert.ok((await page.call('LoginDevice', login)) > 0);
        assert.strictEqual(await page.call('SetSystemTime', { year: 2024, month: 3, day: 5, hour: 7, minut: 8, second: 9 }), true);
        assert.strictEqual(await page.call('SetSystemTime', { year: 2024, month: 13, day: 5, hour: 7, minut: 8, second: 9 }), false, 'the device refuses a month 13');
        const title = { channel: 0, flag: 1, title: 'Gate\r\nHost: elsewhere', fontType: 0, fontSize: 16, left: 10, top: 20, color: '#FFFFFF' };
        assert.strictEqual(await page.call('SetOSDTitle', title), false);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    await web.close();
    fs.rmSync(storage, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
