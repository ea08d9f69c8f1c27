// An older page over the WebSocket: it declares the web type "gen4.0", asks whether a feature is
// offered through an older name and opens a file dialog through the current method. The bus hands
// no text to the adaptor, so the page gets the current "SelectedFileInfo" as it is sent.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Partsdeck.so', 'Tilebridge.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'adaptor-e2e-'));
  const chosen = path.join(folder, 'pictures', 'b.jpg');
  // The user of the simulated desktop picks this file in the first dialog.
  const answers = path.join(folder, 'dialog-answers.txt');
  fs.writeFileSync(answers, chosen + '\n');
  const service = await h.startPushport(out, { env: { PP_DIALOG_ANSWERS: answers } });
  const opened = [];
  let ok = false;
  try {
    const client = await h.openPageClient(WebSocket, service.port, opened);
    const page = new h.PageSession(client.socket);
    ok = await h.runChecks([
      ['an older name is unknown until the page declares the older web type', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        const id = page.nextId++;
        page.socket.send(h.encode(JSON.stringify({ method: 'CheckFuncSupport', params: { funcType: 12 }, id })), { binary: false });
        const reply = await page.until(() => page.replies.get(id), 10000, 'the reply to CheckFuncSupport');
        assert.strictEqual(reply.ExceptionCode, 1, JSON.stringify(reply));
      }],
      ['after "gen4.0" the older "CheckFuncSupport" answers true', async () => {
        assert.strictEqual(await page.call('SetWebType', { info: 'gen4.0' }), true);
        assert.strictEqual(await page.call('CheckFuncSupport', { funcType: 12 }), true);
      }],
      ['the chosen file reaches the page as the current "SelectedFileInfo"', async () => {
        assert.strictEqual(await page.call('SelectOpenFile', { filter: 'Pictures|*.jpg' }), true);
        const event = await page.event('SelectedFileInfo');
        assert.strictEqual(event.params.FileName, chosen);
        assert.strictEqual(event.params.Accepts, 'jpg');
        assert.ok(!page.events.some((e) => e.event === 'FileDialogInfo'), 'no older event over the WebSocket');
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
