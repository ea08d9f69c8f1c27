// What the record tests share: a page session that answers each call in turn and keeps the events
// heard meanwhile, and the search of a span of channel 0's records on the simulated device.
'use strict';
const assert = require('assert');
const h = require('./harness');

// A page session on a WebSocket (the `ws` class given; the socket joins `opened`): `call` answers
// its result, `events` holds the events in order and `waitEvent` waits for one passing `test`.
async function openCallSession(WebSocket, port, opened) {
  const client = await h.openPageClient(WebSocket, port, opened);
  let nextId = 0;
  const events = [];
  const call = async (method, params = {}) => {
    const id = ++nextId;
    client.socket.send(h.encode(JSON.stringify({ method, params, id })), { binary: false });
    for (;;) {
      const message = JSON.parse(await client.next(20000));
      if (message.event) { events.push(message); continue; }
      if (message.id === id) { return message.result; }
    }
  };
  // Events that arrive while no call is waiting.
  const waitEvent = async (test, timeoutMs = 15000) => {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = events.find(test);
      if (found) { return found; }
      if (Date.now() > deadline) { throw new Error('no such event; seen ' + JSON.stringify(events.slice(-5))); }
      const message = JSON.parse(await client.next(deadline - Date.now()));
      if (message.event) { events.push(message); }
    }
  };
  return { call, events, waitEvent };
}

// The first search page (up to 10) of channel 0's records of `device` from `startTime` to
// `endTime`; the search is closed again.
async function findRecords(page, device, startTime, endTime) {
  const handle = await page.call('StartRecordInfoQuerying', { deviceID: device, channel: 0, streamType: 0,
    recordType: 0, startTime, endTime, cardInfo: '' });
  assert.ok(handle > 0, 'query ' + handle);
  const found = JSON.parse(await page.call('FindNextRecordInfo', { handle, count: 10 }));
  await page.call('StopRecordInfoQuerying', { handle });
  return found.infos;
}

module.exports = { openCallSession, findRecords };
