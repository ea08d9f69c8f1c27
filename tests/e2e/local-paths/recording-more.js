// The local paths of the snapshot, local recording, download, conversion and watermark methods
// besides the device-file ones (see local-paths.test.js). A folder the page names may also be a
// storage key or empty (the storage folder): those are held to the rule where the file is made.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('../lib/harness');
const { findRecords } = require('../lib/records');

const DAY = '2026-12-14';

async function filesIn(folder, pattern, count = 1) {
  const deadline = Date.now() + 10000 * h.SLOWDOWN;
  let found = [];
  while (Date.now() < deadline) {
    found = fs.existsSync(folder) ? fs.readdirSync(folder).filter((name) => pattern.test(name)) : [];
    if (found.length >= count) { return found; }
    await h.sleep(100);
  }
  throw new Error(folder + ' holds ' + JSON.stringify(found));
}

async function aRecord(ctx) {
  const [record] = await findRecords(ctx.page, ctx.device, DAY + ' 19:00:00', DAY + ' 23:59:59');
  assert.ok(record, 'the camera has a record on ' + DAY);
  return record;
}

const stopDownloads = (ctx) => ctx.page.call('StopAllDownload', {});

// A second of window 0's live video recorded into a fresh page folder: the file's path.
async function aRecording(ctx) {
  const folder = ctx.freshFolder();
  assert.strictEqual(await ctx.page.call('OpenVideoRecording', { format: 'dav', path: folder }), true);
  await h.sleep(1000);
  assert.strictEqual(await ctx.page.call('CloseVideoRecording', {}), true);
  const [name] = await filesIn(folder, /\.dav$/);
  return path.join(folder, name);
}

module.exports.aRecording = aRecording;

Object.assign(module.exports, {
  none: [
    'CloseVideoRecording', 'FindNextRecordInfo', 'GetDownoadProgress', 'GetPictureDownloadMsg', 'GetPlayTime',
    'GetPlaybackTime', 'PlayBackByRecordFileEx', 'PlaybackRemoteRecord', 'QueryRecordFileBitmap',
    'SetSnapSource', 'StartRecordInfoQuerying', 'StopAllDownload', 'StopConvertVideoFile', 'StopDownload',
    'StopDownloadByLink', 'StopDownloadEx', 'StopDownloadMultiRecords', 'StopPictureDownload',
    'StopRecordInfoQuerying', 'StopVerifyWatermark', 'setPlayRefWin',
    // Readies the picture names of the next "StartPictureDownload"; config is not read.
    'PrePictureDownload',
    // Into a storage folder only, under prefix.format: the folder is held to the rule when it is set
    // ("SetStoragePath") and with the name parts again where the file is made.
    'DownloadOneVideoFile', 'ClipRemoteVideoFiles', 'DownloadOneVideoFileByCGI', 'DownloadOneVideoFileByCGIKms',
    'DownloadOnePictureFileByCGI',
  ],
  rows: [
    {
      method: 'CrabOnePictureByName', takes: ['path'], use: 'write',
      call: (ctx, target) => ctx.page.call('CrabOnePictureByName', { format: 1, path: target, open: false }),
      refused: 1,
      works: (ctx, target, result) => {
        assert.strictEqual(result, 0);
        assert.strictEqual(fs.readFileSync(target).subarray(0, 2).toString('hex'), 'ffd8');
      },
    },
    {
      method: 'CrabOnePicture', takes: ['path'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('CrabOnePicture', { format: 1, path: target, open: false }),
      refused: false,
      works: (ctx, target) => filesIn(target, /\.jpg$/),
    },
    {
      method: 'CrabPicturesOfAllVideos', takes: ['path'], use: 'write', kind: 'folder',
      prepare: () => h.sleep(500),  // the snapshot engine has finished the row before
      call: (ctx, target) => ctx.page.call('CrabPicturesOfAllVideos', { format: 1, path: target }),
      refused: false,
      works: (ctx, target) => filesIn(target, /\.jpg$/),
    },
    {
      method: 'CrabTriplePicture', takes: ['path'], use: 'write', kind: 'folder',
      prepare: () => h.sleep(500),
      call: (ctx, target) => ctx.page.call('CrabTriplePicture', { format: 1, path: target, open: false }),
      refused: false,
      works: (ctx, target) => filesIn(target, /\.jpg$/, 3),
    },
    {
      method: 'OpenVideoRecording', takes: ['path'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('OpenVideoRecording', { format: 'dav', path: target }),
      refused: false,
      works: async (ctx, target) => {
        await h.sleep(1000);  // a recording that holds nothing leaves no file
        assert.strictEqual(await ctx.page.call('CloseVideoRecording', {}), true);
        await filesIn(target, /\.dav$/);
      },
    },
    {
      method: 'ControlRecordingVideo', takes: ['path'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('ControlRecordingVideo', { path: target, format: 0, enable: true }),
      refused: false,
      works: async (ctx, target) => {
        await h.sleep(1000);
        assert.strictEqual(await ctx.page.call('ControlRecordingVideo', { path: target, format: 0, enable: false }), true);
        await filesIn(target, /./);
      },
    },
    {
      method: 'ControlRecordingOfAllVideo', takes: ['path'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('ControlRecordingOfAllVideo', { enable: true, format: 0, path: target }),
      refused: false,
      works: async (ctx, target) => {
        await h.sleep(1000);
        assert.strictEqual(await ctx.page.call('ControlRecordingOfAllVideo', { enable: false, format: 0, path: '' }), true);
        await filesIn(target, /./);
      },
    },
    {
      // Both overloads (fileInfo an object or a JSON text) take the folder the same way.
      method: 'DownloadByFile', takes: ['path'], use: 'write', kind: 'folder',
      call: async (ctx, target) => ctx.page.call('DownloadByFile', { fileInfo: ctx.record || (ctx.record = await aRecord(ctx)), path: target, savedName: 'by-file', format: 'dav' }),
      refused: 0,
      works: async (ctx, target) => { await filesIn(target, /^by-file/); await stopDownloads(ctx); },
    },
    {
      // A name part that leads out of the page's folder is refused as such a folder is.
      method: 'DownloadByFile', takes: ['savedName'], use: 'write',
      call: async (ctx, target) => ctx.page.call('DownloadByFile', {
        fileInfo: ctx.record || (ctx.record = await aRecord(ctx)), path: ctx.pageFolder, savedName: path.relative(ctx.pageFolder, target), format: 'dav' }),
      refused: 0,
      works: stopDownloads,
    },
    {
      method: 'DownloadByTime', takes: ['path'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('DownloadByTime', { fileInfo: '[{"Channel": 0}]', path: target, savedName: 'by-time',
                                                               startTime: DAY + ' 20:00:01', endTime: DAY + ' 20:00:02', format: 'dav' }),
      refused: 0,
      works: async (ctx, target) => { await filesIn(target, /^by-time/); await stopDownloads(ctx); },
    },
    {
      // Asks the device over HTTP: the simulated camera answers no HTTP file road, so the inside
      // case shows only that the download starts.
      method: 'DownloadByFileEx', takes: ['path'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('DownloadByFileEx', { fileInfo: JSON.stringify({ FilePath: '/mnt/sd/a.dav' }), path: target,
                                                                 saveName: 'by-file-ex', format: 'dav' }),
      refused: 0,
      works: (ctx, target, result) => ctx.page.call('StopDownloadEx', { requestID: result }),
    },
    {
      method: 'DownloadOneRemoteFileByCGI', takes: ['savePath'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('DownloadOneRemoteFileByCGI', { deviceID: ctx.device, remotePath: '/mnt/sd/a.dav',
                                                                           savePath: target, prefix: 'cgi', format: 'dav' }),
      refused: 0,
      works: (ctx, target, result) => ctx.page.call('StopDownloadEx', { requestID: result }),
    },
    {
      // Inside, the request starts and ends at once (nothing serves the port): its own test,
      // e2e.download-link, downloads from a loopback TLS server.
      method: 'DownloadByLink', takes: ['fileName'], use: 'write',
      call: (ctx, target) => ctx.page.call('DownloadByLink', { link: 'https://127.0.0.1:9/f.bin', fileName: target }),
      refused: 0,
      works: async (ctx, target, result) => {
        assert.ok(result > 0);
        await ctx.page.until(() => (ctx.page.firstEvent('downloadLink', (p) => p.success === false) ? true : undefined), 10000, 'downloadLink');
        assert.ok(!fs.existsSync(target), 'no file is left');
      },
    },
    {
      method: 'DownloadMultiRecords', takes: ['infoEx.SaveDir'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('DownloadMultiRecords', {
        deviceID: ctx.device, fileInfo: JSON.stringify([{ Channel: 0, StartTime: DAY + ' 20:00:00', EndTime: DAY + ' 20:00:05', UTC: 1797278400 }]),
        infoEx: JSON.stringify({ Format: 'dav', TimeSpan: 0, SaveDir: target }) }),
      refused: (ctx, result) => result < -1,
      works: (ctx) => ctx.page.call('StopDownloadMultiRecords', { requestID: 0 }),
    },
    {
      method: 'DownloadMultiRecords', takes: ['fileInfo.localVideoPath'], use: 'write',
      call: (ctx, target) => ctx.page.call('DownloadMultiRecords', {
        deviceID: ctx.device,
        fileInfo: JSON.stringify([{ Channel: 0, StartTime: DAY + ' 20:00:00', EndTime: DAY + ' 20:00:05', UTC: 1797278400, localVideoPath: target }]),
        infoEx: JSON.stringify({ Format: 'dav', TimeSpan: 0, VideoLinkWithPic: true }) }),
      refused: (ctx, result) => result < -1,
      works: (ctx) => ctx.page.call('StopDownloadMultiRecords', { requestID: 0 }),
    },
    {
      method: 'StartPictureDownload', takes: ['strFilesInfo.SavedDir'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('StartPictureDownload', { strFilesInfo: JSON.stringify({
        Files: [{ Channel: 0, Length: 4096, GroupID: 1, UTC: 1797278401, RecNo: 1, Path: '/mnt/sd/' + DAY + '/a.jpg', CustomFileName: '' }],
        NameCaps: '', AttrTimeType: 0, SavedDir: target }) }),
      refused: false,
      works: async (ctx) => { await ctx.page.call('StopPictureDownload', {}); },
    },
    {
      method: 'StartPictureDownload', takes: ['strFilesInfo.CustomFileName'], use: 'write',
      call: (ctx, target) => ctx.page.call('StartPictureDownload', { strFilesInfo: JSON.stringify({
        Files: [{ Channel: 0, Length: 4096, GroupID: 1, UTC: 1797278401, RecNo: 1, Path: '/mnt/sd/' + DAY + '/a.jpg', CustomFileName: '' }],
        NameCaps: '', AttrTimeType: 0, SavedDir: ctx.pageFolder, CustomFileName: path.relative(ctx.pageFolder, target) }) }),
      refused: false,
      works: async (ctx) => { await ctx.page.call('StopPictureDownload', {}); },
    },
    {
      method: 'ListDirectory', takes: ['fileDir'], use: 'list', kind: 'folder',
      prepare: (ctx, target) => fs.writeFileSync(path.join(target, 'a.dav'), 'x'),
      call: (ctx, target) => ctx.page.call('ListDirectory', { fileDir: target, filter: '*' }),
      refused: (ctx, result) => result === false && !ctx.page.events.some((m) => m.event === 'WaterMarkFilesInfo'),
      works: (ctx) => assert.ok(ctx.page.events.some((m) => m.event === 'WaterMarkFilesInfo'), 'the files are sent'),
    },
    {
      method: 'StartConvertVideoFile', takes: ['srcFileName'], use: 'read',
      prepare: async (ctx, target) => { fs.copyFileSync(await aRecording(ctx), target); ctx.convertSource = target; },
      call: (ctx, target) => ctx.page.call('StartConvertVideoFile', { srcFileName: target, destFileName: ctx.freshFile('.mp4'),
                                                                      destType: 'mp4', width: 0, height: 0, forceEncode: false }),
      refused: 2,
      works: (ctx, target, result) => { assert.strictEqual(result, 0); return ctx.page.call('StopConvertVideoFile', {}); },
    },
    {
      // Both overloads (with and without FrameRate) take the two files the same way.
      method: 'StartConvertVideoFile', takes: ['destFileName'], use: 'write',
      // The source is the recording the row before converted.
      call: async (ctx, target) => {
        assert.ok(ctx.convertSource, 'the row before made a recording');
        return ctx.page.call('StartConvertVideoFile', { srcFileName: ctx.convertSource, destFileName: target,
                                                        destType: 'mp4', width: 0, height: 0, forceEncode: false });
      },
      refused: 2,
      works: (ctx, target, result) => { assert.strictEqual(result, 0); return ctx.page.call('StopConvertVideoFile', {}); },
    },
    {
      method: 'StartVerifyWatermark', takes: ['fullPath'], use: 'read',
      prepare: (ctx, target) => fs.writeFileSync(target, 'not a recording'),
      call: (ctx, target) => ctx.page.call('StartVerifyWatermark', { fullPath: target }),
      refused: false,
      works: () => 0,
    },
  ],
});
