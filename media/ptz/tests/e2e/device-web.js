// A device's web interface for the end-to-end tests: every request without valid Digest credentials
// (checked as a device does) gets a challenge; an accepted GET of the configuration export answers
// the backup, an accepted POST of the import keeps the form and answers the device's success text.
'use strict';
const crypto = require('crypto');
const http = require('http');

const REALM = 'Login to 4L0A5D';
const md5 = (text) => crypto.createHash('md5').update(text).digest('hex');

function digestFields(header) {
  const fields = {};
  const text = (header || '').replace(/^Digest\s+/, '');
  for (const match of text.matchAll(/(\w+)=(?:"([^"]*)"|([^,\s]*))/g)) { fields[match[1]] = match[2] !== undefined ? match[2] : match[3]; }
  return fields;
}

// Starts the interface on a free loopback port: { port, backup, imports, requests, close() }.
async function startDeviceWeb({ user, password, backup }) {
  const state = { backup, imports: [], requests: [], nonce: 0 };
  const accepts = (request) => {
    const f = digestFields(request.headers.authorization);
    if (!f.response) { return false; }
    const expected = md5([md5([user, REALM, password].join(':')), f.nonce, f.nc, f.cnonce, f.qop,
      md5(request.method + ':' + f.uri)].join(':'));
    return f.username === user && f.realm === REALM && f.nonce === 'n' + state.nonce && f.qop === 'auth' &&
      f.nc === '00000001' && '/' + f.uri === request.url && f.response === expected;
  };
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const body = Buffer.concat(chunks);
      state.requests.push({ method: request.method, url: request.url, headers: request.headers, body });
      if (!accepts(request)) {
        state.nonce += 1;
        response.writeHead(401, { 'WWW-Authenticate': 'Digest realm="' + REALM + '", qop="auth", nonce="n' + state.nonce + '"', 'Content-Length': 0 });
        response.end();
        return;
      }
      if (request.method === 'GET' && request.url === '/Onvif/device_service/ConfigExport') {
        response.writeHead(200, { 'Content-Type': 'application/binarytet-stream', 'Content-Length': state.backup.length });
        response.end(state.backup);
        return;
      }
      if (request.method === 'POST' && request.url === '/Onvif/device_service') {
        state.imports.push({ headers: request.headers, body });
        const text = '<html>ConfigFileImport successfully</html>';
        response.writeHead(200, { 'Content-Type': 'text/html', 'Content-Length': text.length });
        response.end(text);
        return;
      }
      response.writeHead(404, { 'Content-Length': 0 });
      response.end();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    state,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

module.exports = { startDeviceWeb };
