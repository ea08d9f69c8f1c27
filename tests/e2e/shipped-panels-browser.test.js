// The example page's panels with the shipped devices file only, in headless Chromium, as `make run`
// has it: the traffic camera's lane counts over its live video, the radar's map in a window, and
// the fisheye camera's panorama.
'use strict';
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice } = require('./lib/page');
const fisheye = require('./lib/fisheye');
const { mapOnScreen } = require('./lib/radar');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const SHIPPED = { traffic: '192.168.1.113', radar: '192.168.1.112', fisheye: '192.168.1.111' };

// Pixels of a lane label's see-through blue box and leader over the reddish second channel.
function labelPixels(screen, box) {
  return h.countPixels(screen, box, ([r, , b]) => b > 110 && b > r + 50);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Domeview.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so',
                                'Panekit.so', 'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  await runPageChecks(out, chromium, {}, async ({ page, url, service }) => {
    const log = async () => (await page.textContent('#log')).slice(-500);
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
    const set = (id, value) => page.evaluate(([field, text]) => { document.getElementById(field).value = text; }, [id, value]);
    const replied = (method) => page.waitForSelector('.reply-mark[data-method="' + method + '"][data-result="true"]',
                                                     { state: 'attached', timeout: 5000 }).catch(explain);
    const videoArea = async () => {
      const r = await page.$eval('#video', (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height }; });
      return { left: Math.round(r.left), top: Math.round(r.top) + PAGE_TOP, width: Math.round(r.width), height: Math.round(r.height) };
    };
    // The device row of the latest login, once its channels are listed.
    const loginTo = async (ip) => {
      const before = await page.$$eval('.device', (rows) => rows.length);
      await page.fill('#ip', ip);
      await press('connectDevice');
      await page.waitForFunction((n) => document.querySelectorAll('.device').length > n, before, { timeout: 20000 }).catch(explain);
      return page.$$eval('.device', (rows) => rows[rows.length - 1].dataset.device);
    };
    const play = async (device, channel) => {
      await page.evaluate(([d, c]) => document.querySelector('.device[data-device="' + d + '"] .channel[data-channel="' + c + '"]').click(), [device, channel]);
      await page.waitForSelector('.window-cell[data-node="0"][data-state="1"][data-channel="' + channel + '"]', { timeout: 10000 }).catch(explain);
    };
    return [
      ['the page sets up one window and logs in to the traffic camera', async () => {
        await connectDevice(page, url, { ...DEVICE, ip: SHIPPED.traffic }, { fields: { windowCount: '1' } });
        await page.waitForSelector('.device .channel[data-channel="1"]', { timeout: 20000 }).catch(explain);
      }],
      ['with the analysis shown, each lane of the traffic camera gets its count label over the live video', async () => {
        const device = await page.$eval('.device', (row) => row.dataset.device);
        await play(device, 1);
        await page.evaluate(() => { const box = document.getElementById('ivsEnable'); box.checked = true; box.dispatchEvent(new Event('change')); });
        await replied('SetIVSEnable');
        const area = await videoArea();
        const upper = { left: area.left, top: area.top + 16, width: area.width, height: area.height / 2 - 16 };
        const lower = { left: area.left, top: area.top + area.height / 2, width: area.width, height: area.height / 2 };
        const switchRules = async (on) => {
          const before = await page.$$eval('.reply-mark[data-method="SetRuleEnable"]', (m) => m.length);
          await page.evaluate((checked) => { const box = document.getElementById('ruleEnable'); box.checked = checked; box.dispatchEvent(new Event('change')); }, on);
          await page.waitForFunction((n) => document.querySelectorAll('.reply-mark[data-method="SetRuleEnable"]').length > n, before, { timeout: 5000 }).catch(explain);
        };
        let counts = [];
        await switchRules(false);
        let screen = await h.waitForScreen(service.port, (s) => { counts = [labelPixels(s, upper), labelPixels(s, lower)]; return counts.every((c) => c < 60); }, 10000);
        if (screen.error) { throw new Error(screen.error + ': with the rules hidden, label pixels ' + counts); }
        const hidden = counts;
        await switchRules(true);
        screen = await h.waitForScreen(service.port, (s) => {
          counts = [labelPixels(s, upper), labelPixels(s, lower)];
          return counts[0] > hidden[0] + 300 && counts[1] > hidden[1] + 300;
        }, 15000);
        if (screen.error) { throw new Error(screen.error + ': label pixels ' + counts + ' against ' + hidden); }
      }],
      ['the radar panel shows the radar\'s map in window 1 with its default device file', async () => {
        const device = await loginTo(SHIPPED.radar);
        await set('radar-device', device);
        await set('radar-node', '1');
        await press('radar-map');
        await replied('ActiveRadarMapCalibration');
        const area = await videoArea();
        const screen = await h.waitForScreen(service.port, (s) => { const box = mapOnScreen(s, area); return box && box.width > area.width * 0.9; }, 10000);
        if (screen.error) { throw new Error(screen.error + ': the map lies at ' + JSON.stringify(mapOnScreen(screen, area))); }
        await press('radar-map-quit');
        await replied('QuitRadarMapCalibration');
      }],
      ['the fisheye camera\'s circle becomes one panorama with the fisheye panel', async () => {
        const device = await loginTo(SHIPPED.fisheye);
        await play(device, 0);
        const area = await videoArea();
        const circle = (s) => { const box = fisheye.sceneBox(s, area); return box !== null && Math.abs(box.width - box.height) < box.height * 0.2; };
        let screen = await h.waitForScreen(service.port, circle, 10000);
        if (screen.error) { throw new Error(screen.error + ': no circle in ' + JSON.stringify(fisheye.sceneBox(screen, area))); }
        await press('fe-on');
        await replied('ControlFe');
        await page.selectOption('#fe-mode', 'BkOnePano');
        await press('fe-show');
        await replied('SetFeShowMode');
        let seen = null;
        screen = await h.waitForScreen(service.port, (s) => {
          const box = fisheye.sceneBox(s, area);
          seen = box && { width: box.width, height: box.height, runs: fisheye.sectorsAlong(s, box, Math.round((box.top + box.bottom) / 2)).join(',') };
          return seen !== null && seen.width > seen.height * 2 && seen.runs === '0,1,2,3,4,5,6,7';
        }, 10000);
        if (screen.error) { throw new Error(screen.error + ': ' + JSON.stringify(seen)); }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
