// The example page's fields check what a person types before they call, in headless Chromium: a
// PTZ speed, a playback node, a search day, a download span or call parameters out of range or form
// are refused in the row of the control pressed, with the range or the form, and nothing is sent.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice } = require('./lib/page');

// What is typed (values by field id), the control pressed, the refusal its row shows and the method
// that must not be sent.
const CASES = [
  [{ 'ptz-speed': 'abc' }, '#ptz button[data-method="MoveUpwards"]', 'PTZ speed must be a whole number from 1 to 8, not "abc"', 'MoveUpwards'],
  [{ 'ptz-speed': '99999999' }, '#ptz button[data-method="MoveUpwards"]', 'PTZ speed must be a whole number from 1 to 8, not "99999999"', 'MoveUpwards'],
  [{ 'ptz-speed': '0' }, '#ptz-go', 'PTZ speed must be a whole number from 1 to 8, not "0"', 'GotoPreset'],
  [{ node: '999' }, '#play', 'the window must be a whole number from 1 to 4, not "999"', 'PlaybackRemoteRecord'],
  [{ node: '0' }, '#play', 'the window must be a whole number from 1 to 4, not "0"', 'PlaybackRemoteRecord'],
  [{ channel: '0' }, '#search', 'the channel (CH1 is the first) must be a whole number from 1 to 256, not "0"', 'StartRecordInfoQuerying'],
  [{ day: 'abc' }, '#search', 'the day searched must be a day written YYYY-MM-DD, not "abc"', 'StartRecordInfoQuerying'],
  [{ day: '2026-02-30' }, '#search', 'the day searched must be a day written YYYY-MM-DD, not "2026-02-30"', 'StartRecordInfoQuerying'],
  [{ clipStart: '2026-12-14 20:00:02', clipEnd: '2026-12-14 20:00:01' }, '#downloadTime',
   'the end (2026-12-14 20:00:01) must come after the start (2026-12-14 20:00:02)', 'DownloadByTime'],
  [{ clipStart: '2026-12-14 25:00:00' }, '#downloadTime', 'the start must be a time written YYYY-MM-DD hh:mm:ss, not "2026-12-14 25:00:00"',
   'DownloadByTime'],
  [{ method: 'GetVersion', params: 'enable: true' }, '#call', 'params must be a JSON object such as {"enable": true}, not "enable: true"',
   'GetVersion'],
];

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium([]);
  await runPageChecks(out, chromium, {}, async ({ page, url }) => {
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await page.textContent('#log')).slice(-400)); };
    const marks = (method) => page.$$eval('.reply-mark[data-method="' + method + '"], .failure-mark[data-method="' + method + '"]', (list) => list.length);
    // The status line of the row a control lies in: after its paragraph, or the last line of its fieldset.
    const statusOf = (selector) => page.$eval(selector, (control) => {
      const row = control.closest('p');
      const line = row ? row.nextElementSibling : control.closest('fieldset').lastElementChild;
      return line && line.classList.contains('status-line') ? line.textContent : '';
    });
    const defaults = {};
    return [
      ['the page logs in and finds the day\'s records', async () => {
        await connectDevice(page, url, DEVICE);
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
        await page.click('#search');
        await page.waitForFunction(() => Number(document.getElementById('records').dataset.count) > 0, null, { timeout: 10000 }).catch(explain);
        for (const [fields] of CASES) {
          for (const id of Object.keys(fields)) { defaults[id] = await page.$eval('#' + id, (e) => e.value); }
        }
      }],
      ...CASES.map(([fields, control, refusal, method]) => [refusal, async () => {
        for (const [id, value] of Object.entries(fields)) { await page.fill('#' + id, value); }
        const before = await marks(method);
        await page.click(control);
        await page.waitForFunction(([selector, text]) => {
          const element = document.querySelector(selector);
          const row = element.closest('p');
          const line = row ? row.nextElementSibling : element.closest('fieldset').lastElementChild;
          return line && line.textContent === text;
        }, [control, refusal], { timeout: 5000 }).catch(async (error) => { throw new Error(error.message.split('\n')[0] + '; the row shows: ' + (await statusOf(control))); });
        assert.strictEqual(await marks(method), before, method + ' was sent');
        for (const id of Object.keys(fields)) { await page.fill('#' + id, defaults[id]); }
      }]),
      ['a refused press of a PTZ button sends neither its start nor its stop; a press with a good speed sends both', async () => {
        const before = await marks('MoveUpwards');
        await page.fill('#ptz-speed', 'abc');
        await page.click('#ptz button[data-method="MoveUpwards"]');
        await page.fill('#ptz-speed', '4');
        await page.click('#ptz button[data-method="MoveUpwards"]');
        await page.waitForFunction((n) => document.querySelectorAll('.reply-mark[data-method="MoveUpwards"]').length >= n, before + 2,
                                   { timeout: 5000 }).catch(explain);
        assert.strictEqual(await marks('MoveUpwards'), before + 2);
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
