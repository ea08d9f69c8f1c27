// What the slowed-device tests share: the device library's call log and its slow line, a call on one
// page timed beside another page's "GetVersion" sent 100 ms into it, the check that the call held
// only itself, and a page closed while its call waits.
'use strict';
const assert = require('assert');
const h = require('./harness');

// The device library's call log (h.deviceControl), a line per call.
function logLines(device) {
  return device.logged().split('\n').filter(Boolean);
}

// Slows every network call to `address` ("ip" or "ip port") by `ms` (0: not slowed) and waits until
// the library has read the line.
async function slowDown(device, address, ms) {
  const told = () => logLines(device).filter((line) => line.startsWith('control slow ')).length;
  const before = told();
  device.tell('slow ' + address + ' ' + ms);
  await h.pollUntil(() => told() > before, 'the slow line acted on');
}

// `closing` sends the call and is closed 300 ms into it; `other` is answered at once during the
// close. The call's own end is the test's to check.
async function closedWhileItWaits(closing, other, method, params, atOnceMs) {
  closing.call(method, params).catch(() => {});
  await h.sleep(300);
  closing.socket.terminate();
  await h.sleep(100);
  const asked = Date.now();
  assert.ok(await other.call('GetVersion', {}));
  assert.ok(Date.now() - asked <= atOnceMs, 'GetVersion during the close took ' + (Date.now() - asked) + ' ms');
}

// The call on `page` and `other`'s "GetVersion" 100 ms into it: both answers and their times.
async function whileTheOtherAsks(page, other, method, params) {
  const started = Date.now();
  const answer = page.call(method, params);
  await h.sleep(100);
  const asked = Date.now();
  const version = await other.call('GetVersion', {});
  const otherMs = Date.now() - asked;
  const result = await answer;
  return { result, version, otherMs, callMs: Date.now() - started };
}

// The slowed call took at least the slow time of each of its device calls; the other page did not
// wait for it.
function heldOnlyItself(timed, deviceCalls, slowMs, what) {
  assert.ok(timed.version, 'GetVersion answered ' + JSON.stringify(timed.version));
  assert.ok(timed.otherMs < 100 * h.SLOWDOWN, 'the other page waited ' + timed.otherMs + ' ms during ' + what);
  assert.ok(timed.callMs >= deviceCalls * slowMs * 0.9, what + ' answered after ' + timed.callMs + ' ms, before its ' +
            deviceCalls + ' slowed calls');
}

module.exports = { logLines, slowDown, whileTheOtherAsks, heldOnlyItself, closedWhileItWaits };
