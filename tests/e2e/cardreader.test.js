// Card numbers on the page through the launcher: a simulated HID card reader (its devices file named
// by the settings key "hidDevices"), opened and read from the page over the WebSocket; a card number
// written into the reader's card file reaches the page as "ReadCardNumber", once while it lies there.
// Two pages share the reader: both hear each card, and one page's close leaves the other reading.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

// Replaces a file in one step, as a person's editor does, so the reader never reads half of it.
function replace(file, text) {
  fs.writeFileSync(file + '.new', text);
  fs.renameSync(file + '.new', file);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Partsdeck.so', 'Badgereader.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-cardreader-'));
  const cardFile = path.join(folder, 'card.txt');
  const devicesFile = path.join(folder, 'hid.json');
  replace(devicesFile, JSON.stringify({ devices: [{
    path: '/dev/hid/e2e-reader', product: 'USB Card Sender', usagePage: '0xFF00', usage: 1,
    inputReportLength: 9, outputReportLength: 9, featureReportLength: 9, kind: 'cardReader', cardFile,
  }] }));
  // Named by the settings here (the browser test names its file through HID_DEVICES).
  const service = await h.startPushport(out, { settings: { hidDevices: devicesFile } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000 });
    const numbers = () => page.eventsNamed('ReadCardNumber');
    ok = await h.runChecks([
      ['the plugin window loads the card reader component', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('NoticeInitializedSignal', {}), true);
      }],
      ['a card type 1 reader opens: "DetectCardIssuer" code 2 after about two seconds', async () => {
        assert.strictEqual(await page.call('AsynchronousReadCardNumber', {}), false, 'reading before the reader is open');
        const sent = Date.now();
        assert.strictEqual(await page.call('AsynchronousOpenCardIssuer', { cardType: 1, password: '', pasm: 0 }), true);
        const detected = await page.event('DetectCardIssuer');
        assert.deepStrictEqual(detected.params, { code: 2 });
        assert.ok(Date.now() - sent >= 1900, 'code 2 came ' + (Date.now() - sent) + ' ms after the call');
      }],
      ['a card written into the card file reaches the page once', async () => {
        assert.strictEqual(await page.call('AsynchronousReadCardNumber', {}), true);
        replace(cardFile, '12AB0F\n');
        await page.waitForEvents('ReadCardNumber', 1);
        assert.deepStrictEqual(numbers()[0], { code: 6, number: '12AB0F' });
        // Calls still answer while the reader is polled, and the card left there is not announced again.
        assert.strictEqual(await page.call('ClearCardNumber', {}), true);
        assert.strictEqual(await page.call('NoticeInitializedSignal', {}), true);
        assert.strictEqual(numbers().length, 1);
      }],
      ['another card laid on the reader is announced', async () => {
        replace(cardFile, 'a1b2c3d4');
        await page.until(() => (numbers().length >= 2 ? true : undefined), 15000, 'the second card');
        assert.deepStrictEqual(numbers()[1], { code: 6, number: 'A1B2C3D4' });
      }],
      ['reading stops and the reader closes', async () => {
        assert.strictEqual(await page.call('StopReadCardNumber', {}), true);
        assert.strictEqual(await page.call('CloseCardIssuer', {}), true);
        assert.strictEqual(await page.call('AsynchronousReadCardNumber', {}), false, 'closed');
      }],
      ['two pages open the one reader: both hear each card, and one page\'s close leaves the other reading', async () => {
        const other = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000 });
        assert.strictEqual(await other.call('CreatePluginWindow', { browser: 'chrome' }), true);
        const detected = page.eventsNamed('DetectCardIssuer').length;
        assert.strictEqual(await page.call('AsynchronousOpenCardIssuer', { cardType: 1, password: '', pasm: 0 }), true);
        await page.until(() => (page.eventsNamed('DetectCardIssuer').length > detected ? true : undefined), 15000, 'the first open');
        assert.strictEqual(await other.call('AsynchronousOpenCardIssuer', { cardType: 1, password: '', pasm: 0 }), true);
        assert.deepStrictEqual((await other.event('DetectCardIssuer')).params, { code: 2 });
        assert.deepStrictEqual(page.eventsNamed('DetectCardIssuer').slice(detected), [{ code: 2 }], 'the first page\'s reader stays open');
        assert.strictEqual(await page.call('AsynchronousReadCardNumber', {}), true);
        assert.strictEqual(await other.call('AsynchronousReadCardNumber', {}), true);
        const heard = (session, number) => session.until(
          () => (session.eventsNamed('ReadCardNumber').some((p) => p.number === number) ? true : undefined), 15000, number);
        replace(cardFile, '');
        await h.sleep(500);
        replace(cardFile, '778899');
        await Promise.all([heard(page, '778899'), heard(other, '778899')]);
        assert.strictEqual(await page.call('CloseCardIssuer', {}), true);
        replace(cardFile, '');
        await h.sleep(500);
        replace(cardFile, 'BEEF01');
        await heard(other, 'BEEF01');
        await h.sleep(500);
        assert.ok(!page.eventsNamed('ReadCardNumber').some((p) => p.number === 'BEEF01'), 'the closed page heard a card');
        assert.strictEqual(await other.call('CloseCardIssuer', {}), true);
        assert.strictEqual(await other.call('AsynchronousReadCardNumber', {}), false, 'closed by the last page');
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
