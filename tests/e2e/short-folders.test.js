// The launcher with a named-objects folder that has no byte free (a 1 MiB tmpfs mounted by the test,
// which needs root, filled before the start): the single-instance lock cannot be made, so the launcher
// says so on its console and in its log, naming the folder, serves without it, leaves no lock file
// behind and ends on its stop as a launcher does (no signal: no store into a block without room).
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { mountSmallFolder, unmountSmallFolder, fillSmallFolder, folderContents } = require('./lib/small-folder');

let WebSocket;
try {
  WebSocket = require('ws');
} catch (error) { h.skip('the ws package is not installed (npm ci)'); }

async function main() {
  const out = h.requireInstall();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'short-folders-e2e-'));
  const objects = path.join(folder, 'objects');
  const log = path.join(folder, 'debug.log');
  mountSmallFolder(objects, '1m', { cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }) });
  let ok = false;
  try {
    fillSmallFolder(objects);
    const service = await h.startPushport(out, { env: { PP_NAMED_OBJECTS_DIR: objects }, settings: { busDebugLog: log } });
    const opened = [];
    ok = await h.runChecks([
      ['it serves a page without the lock', async () => {
        const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket);
        assert.strictEqual(await page.call('ConfirmSupportCapability', { capability: 'MethodCallExceptionCode' }), true);
      }],
      ['its console and its log name the folder and what the lock needs', async () => {
        const line = /single-instance lock cannot be made in (\S+) \(it needs a writable folder with room for its [0-9]+-byte block/;
        const said = line.exec(service.errors());
        assert.ok(said, 'console: ' + service.errors().slice(-2000));
        assert.strictEqual(said[1], objects);
        assert.match(fs.readFileSync(log, 'utf8'), line);
      }],
      ['no lock file is left in the folder', async () => {
        assert.deepStrictEqual(Object.keys(folderContents(objects)), []);
      }],
      ['it ends on its stop, not by a signal', async () => {
        for (const socket of opened) { socket.terminate(); }
        const ended = await service.stop();
        assert.deepStrictEqual(ended, { code: 0, signal: null });
        assert.deepStrictEqual(Object.keys(folderContents(objects)), []);
      }],
    ]);
  } finally {
    unmountSmallFolder(objects);
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
