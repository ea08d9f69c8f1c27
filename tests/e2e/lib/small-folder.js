// A small file system for the tests of a full folder: a tmpfs mounted by the test (which needs root),
// filled on request until it takes no more byte, and unmounted at the end.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const FILLER = 'filler';

// Mounts a tmpfs of `size` (mount's size text, such as '2m') on `folder`, with at most `inodes` inodes
// where given; skips the test where that cannot be done, after `cleanUp` (which removes what the
// test made so far).
function mountSmallFolder(folder, size, { inodes, cleanUp = () => {} } = {}) {
  const skip = (why) => { cleanUp(); h.skip(why); };
  if (typeof process.getuid !== 'function' || process.getuid() !== 0) { skip('mounting a small file system needs root'); }
  fs.mkdirSync(folder, { recursive: true });
  const options = 'size=' + size + (inodes === undefined ? '' : ',nr_inodes=' + inodes);
  try {
    childProcess.execFileSync('mount', ['-t', 'tmpfs', '-o', options, 'tmpfs', folder], { stdio: 'pipe' });
  } catch (error) {
    skip('a tmpfs cannot be mounted here: ' + String(error.stderr || error.message).trim());
  }
}

function unmountSmallFolder(folder) {
  try { childProcess.execFileSync('umount', ['-l', folder], { stdio: 'pipe' }); } catch (error) { /* already gone */ }
}

// Takes every free byte of the folder's file system with one file of its own: in large blocks
// first, so that tens of megabytes fill within a moment.
function fillSmallFolder(folder) {
  const descriptor = fs.openSync(path.join(folder, FILLER), 'a');
  for (const size of [1 << 20, 4096, 1]) {
    const block = Buffer.alloc(size, 0x66);
    try {
      for (;;) { fs.writeSync(descriptor, block); }
    } catch (error) { /* no room for another block of this size */ }
  }
  fs.closeSync(descriptor);
}

// Every file below the folder but the filler, with its bytes, by its path from the folder.
function folderContents(folder) {
  const contents = {};
  const walk = (here) => {
    for (const entry of fs.readdirSync(here, { withFileTypes: true })) {
      const full = path.join(here, entry.name);
      if (entry.isDirectory()) {
        walk(full);
      } else if (full !== path.join(folder, FILLER)) {
        contents[path.relative(folder, full)] = fs.readFileSync(full).toString('base64');
      }
    }
  };
  walk(folder);
  return contents;
}

module.exports = { mountSmallFolder, unmountSmallFolder, fillSmallFolder, folderContents, FILLER };
