// Certificates of the tests' own loopback https servers: an authority, a server certificate it
// signed for 127.0.0.1, and a certificate that signed itself. The launcher trusts the authority when
// SSL_CERT_FILE names it, as the system's trusted certificates are named.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

function openssl(args, cwd) {
  childProcess.execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

function hasOpenssl() {
  try { childProcess.execFileSync('openssl', ['version'], { stdio: 'ignore' }); return true; } catch (error) { return false; }
}

// { authority (the path of its PEM file), trusted, selfMade }: the last two as https server options.
function makeCertificates(folder) {
  const extension = path.join(folder, 'san.cnf');
  fs.writeFileSync(extension, 'subjectAltName=IP:127.0.0.1\n');
  openssl(['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=Test authority',
    '-keyout', 'ca.key', '-out', 'ca.pem'], folder);
  openssl(['req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-keyout', 'server.key',
    '-out', 'server.csr'], folder);
  openssl(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
    '-days', '2', '-extfile', 'san.cnf', '-out', 'server.pem'], folder);
  openssl(['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', 'self.key', '-out', 'self.pem'], folder);
  const read = (name) => fs.readFileSync(path.join(folder, name));
  return {
    authority: path.join(folder, 'ca.pem'),
    trusted: { key: read('server.key'), cert: read('server.pem') },
    selfMade: { key: read('self.key'), cert: read('self.pem') },
  };
}

module.exports = { hasOpenssl, makeCertificates };
