// The local paths of the record, download and device-file methods (see local-paths.test.js).
'use strict';
const assert = require('assert');
const fs = require('fs');

const DEVICE_FILE = '/mnt/sd/snapshots/gate.txt';

module.exports = {
  none: [],
  rows: [
    {
      method: 'DownloadFile', takes: ['LocalPath'], use: 'write',
      call: (ctx, target) => ctx.page.call('DownloadFile', { RemotePath: DEVICE_FILE, LocalPath: target }),
      refused: false,
      works: (ctx, target, result) => {
        assert.strictEqual(result, true);
        assert.strictEqual(fs.readFileSync(target, 'utf8'), 'simulated device file');
      },
    },
    {
      method: 'SubcontractDownloadFile', takes: ['LocalPath'], use: 'write',
      call: (ctx, target) => ctx.page.call('SubcontractDownloadFile', { RemotePath: DEVICE_FILE, LocalPath: target }),
      refused: 0,
      works: (ctx, target) => assert.strictEqual(fs.readFileSync(target, 'utf8'), 'simulated device file'),
    },
    {
      method: 'UploadFile', takes: ['LocalPath'], use: 'read',
      prepare: (ctx, target) => fs.writeFileSync(target, 'the page\'s own file'),
      call: (ctx, target) => ctx.page.call('UploadFile', { LocalPath: target, RemotePath: '/mnt/sd/uploads', szRemoteFileName: 'up.txt' }),
      refused: false,
    },
    {
      method: 'SubcontractUploadFile', takes: ['LocalPath'], use: 'read',
      prepare: (ctx, target) => fs.writeFileSync(target, 'the page\'s own file'),
      call: (ctx, target) => ctx.page.call('SubcontractUploadFile', { LocalPath: target, RemotePath: '/mnt/sd/uploads', RemoteFileName: 'up.txt', size: 4 }),
      refused: 0,
    },
  ],
};
