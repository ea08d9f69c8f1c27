// What the slowed-device tests share: a call on one page timed beside another page's "GetVersion"
// sent 100 ms into it, and the check that the call held only itself.
'use strict';
const assert = require('assert');
const h = require('./harness');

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

module.exports = { whileTheOtherAsks, heldOnlyItself };
