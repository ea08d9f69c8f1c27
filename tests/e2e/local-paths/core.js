// The local paths of the customer facts, the page's own files and the certificate files (see
// local-paths.test.js).
'use strict';
const assert = require('assert');
const fs = require('fs');

const own = (ctx, target) => fs.writeFileSync(target, 'the page\'s own file');

module.exports = {
  none: [
    'ChooseFrame', 'GetChannelTotal', 'GetClientNetAdapterInfo', 'GetLastError', 'GetStoragePath',
    'GetUserDirectory', 'LoginDevice', 'LogoutDevice', 'SelectDirectory', 'SelectOneReadableFile',
    'SelectOneWritableFile', 'SelectOpenFile', 'SelectSaveFile', 'SetAuthorityInfo', 'SetChannelAttribute',
    'SetConnectToken', 'SetCustomerInfo', 'SetDeviceConfig', 'SetDeviceInfo', 'SetExtraDeviceInfo',
    'SetKmsEncryped', 'SetNetProtocolType', 'SetProductField', 'SetProductModel', 'SetProductType',
    'SetRtspType', 'SetWebType', 'StartDevciceDetection', 'StopDeviceDetection', 'StartHttpServer',
    'StopHttpServer', 'StartTrafficDataQuery', 'GetTrafficDataTotalCount', 'QueryTrafficData',
    'StopTrafficDataQuery', 'DetachLogOnlineBackUp',
    // The maker name is shown and compared; no file name is made from it.
    'SetOEM',
    // Writes into the "LogDownload" storage folder the page set: held to the rule when it is set
    // ("SetStoragePath" below) and again here before the log is opened.
    'SubAttachLogOnlineBackUp',
  ],
  rows: [
    {
      // The older page's WriteFile (path, buffer, mode) goes through this one.
      method: 'WriteFile', takes: ['fileName', 'path'], use: 'write',
      call: (ctx, target) => ctx.page.call('WriteFile', { fileName: target, data: 'mine', mode: 'wb' }),
      refused: 0,
      works: (ctx, target) => assert.strictEqual(fs.readFileSync(target, 'utf8'), 'mine'),
    },
    {
      method: 'WritePlateLibFile', takes: ['fileName'], use: 'write',
      call: (ctx, target) => ctx.page.call('WritePlateLibFile', { fileName: target, data: 'AB123', mode: 'wb', encode: 'ANSI' }),
      refused: 0,
      works: (ctx, target) => assert.strictEqual(fs.readFileSync(target, 'utf8'), 'AB123'),
    },
    {
      method: 'ReadFile', takes: ['fileName'], use: 'read', prepare: own,
      call: (ctx, target) => ctx.page.call('ReadFile', { fileName: target }),
      refused: '',
      works: (ctx, target, result) => assert.strictEqual(result, 'the page\'s own file'),
    },
    {
      method: 'GetFileEncoding', takes: ['fileName'], use: 'read', prepare: own,
      call: (ctx, target) => ctx.page.call('GetFileEncoding', { fileName: target }),
      refused: '',
      works: (ctx, target, result) => assert.strictEqual(result, 'UTF-8'),
    },
    {
      method: 'RemoveFile', takes: ['fileName'], use: 'remove', prepare: own,
      call: (ctx, target) => ctx.page.call('RemoveFile', { fileName: target }),
      refused: false,
      works: (ctx, target) => assert.ok(!fs.existsSync(target), 'the file is gone'),
    },
    {
      method: 'ReadBase64Data', takes: ['path'], use: 'read', prepare: own,
      call: (ctx, target) => ctx.page.call('ReadBase64Data', { path: target, nmaxlen: 4096 }),
      refused: '',
      works: (ctx, target, result) => assert.strictEqual(Buffer.from(result, 'base64').toString(), 'the page\'s own file'),
    },
    {
      method: 'ReadBase64DataEx', takes: ['path'], use: 'read', prepare: own,
      call: (ctx, target) => ctx.page.call('ReadBase64DataEx', { path: target }),
      refused: '',
      works: (ctx, target, result) => assert.strictEqual(Buffer.from(result, 'base64').toString(), 'the page\'s own file'),
    },
    {
      method: 'WriteBase64Data', takes: ['path'], use: 'write',
      call: (ctx, target) => ctx.page.call('WriteBase64Data', { path: target, data: Buffer.from('mine').toString('base64'), mode: 'wb' }),
      refused: false,
      works: (ctx, target) => assert.strictEqual(fs.readFileSync(target, 'utf8'), 'mine'),
    },
    {
      // Opened by the desktop's file manager (its stand-in records it).
      method: 'OpenFolder', takes: ['directory'], use: 'open', kind: 'folder',
      call: (ctx, target) => ctx.page.call('OpenFolder', { directory: target }),
      refused: false,
    },
    {
      // The folder form; the viewer's form ("rundll32.exe", picture) takes the same road.
      method: 'OpenProcess', takes: ['szProcessName', 'szParam'], use: 'open', kind: 'folder',
      call: (ctx, target) => ctx.page.call('OpenProcess', { szProcessName: target, szParam: '' }),
      refused: false,
    },
    {
      // Both overloads (by key and by index); checked again where a file is made in it.
      method: 'SetStoragePath', takes: ['path'], use: 'keep', kind: 'folder',
      call: (ctx, target) => ctx.page.call('SetStoragePath', { pathKey: 'PathsTableKey', path: target }),
      refused: false,
      works: async (ctx, target) => {
        assert.strictEqual(await ctx.page.call('GetStoragePath', { pathKey: 'PathsTableKey' }), target);
        assert.strictEqual(await ctx.page.call('SetStoragePath', { type: 7, path: target }), true);
      },
    },
  ],
};
