// The local paths of the older page interface (see local-paths.test.js). Its methods hand their paths
// to the current methods by name, where they are checked; the older page declares itself first.
'use strict';
const assert = require('assert');
const fs = require('fs');

async function older(ctx) {
  if (!ctx.older) {
    assert.strictEqual(await ctx.page.call('SetWebType', { info: 'gen4.0' }), true);
    ctx.older = true;
  }
}

// The target's path as the stem and extension the older methods join with a ".".
function stemAndExtension(target, stemName, extensionName) {
  const dot = target.lastIndexOf('.');
  return { [stemName]: target.slice(0, dot), [extensionName]: target.slice(dot + 1) };
}

module.exports = {
  olderPage: true,
  none: [
    'ActiveCrowdDistriMap', 'CheckFuncSupport', 'ControlTalking', 'CreateAiHeatMap', 'EnableVideoAnalyseModule',
    'GetConfigPath', 'GetPlaybackMsg', 'GetPlayedTime', 'LoginDeviceEx', 'OnFullScreenClk', 'PartialEnlarged',
    'PlaySetVolume', 'RegionClip', 'SelectCurVideoAnalyseShape', 'SetAdjustBoxbShow', 'SetAntiAliasMode',
    'SetAutoAFEnable', 'SetColor', 'SetConfig', 'SetFilter', 'SetFullScreenMode', 'SetShowMode',
    'SetTranslateString', 'SetVideoAnalyseShapeMaxPtNum', 'SetVideoWndNum', 'ShowFileBrowse', 'ShowOpen',
    'ShowRuleState', 'ShowSave', 'SingleFramePlayBack', 'StartJpegVideoJoin', 'SubVideoWndCtrl',
    // The name the save dialog offers: not a path until the user picks it.
    'SetFilename',
    // The lens text goes to "SetLensInfo", whose own table row holds what it names.
    'SetLensInfoEx',
    // Into the storage folder under the name part of saveName / savedFileName ("DownloadByFile" and
    // "DownloadByTime" hold the name parts and the storage folder to the rule).
    'DownloadByRecordFile', 'DownloadByTimeEx',
  ],
  rows: [
    {
      method: 'CatchPicture', logsAs: 'CrabOnePicture', takes: ['path'], use: 'write', kind: 'folder',
      call: async (ctx, target) => { await older(ctx); return ctx.page.call('CatchPicture', { format: 1, path: target }); },
      refused: false,
    },
    {
      method: 'SnapOnePicture', logsAs: 'CrabOnePictureByName', takes: ['path'], use: 'write',
      // The older method adds the format as the extension: the target is named by its stem and extension.
      call: async (ctx, target) => {
        await older(ctx);
        return ctx.page.call('SnapOnePicture', Object.assign(stemAndExtension(target, 'path', 'format'), { flag: false }));
      },
      refused: false,
      works: (ctx, target) => assert.ok(fs.existsSync(target), 'the picture is written'),
    },
    {
      method: 'RecordVideo', logsAs: 'ControlRecordingVideo', takes: ['path'], use: 'write', kind: 'folder',
      call: async (ctx, target) => { await older(ctx); return ctx.page.call('RecordVideo', { path: target, format: 0, enable: true }); },
      refused: false,
      works: (ctx, target) => ctx.page.call('RecordVideo', { path: target, format: 0, enable: false }),
    },
    {
      method: 'SetConfigPath', logsAs: 'SetStoragePath', takes: ['path'], use: 'keep', kind: 'folder',
      call: async (ctx, target) => { await older(ctx); return ctx.page.call('SetConfigPath', { type: 7, path: target }); },
      refused: false,
    },
    {
      method: 'ShowImageInWindow', takes: ['Path'], use: 'read',
      prepare: async (ctx, target) => {
        assert.strictEqual(await ctx.page.call('CrabOnePictureByName', { format: 1, path: target, open: false }), 0);
      },
      call: async (ctx, target) => { await older(ctx); return ctx.page.call('ShowImageInWindow', { Path: target, enable: true }); },
      refused: false,
      works: (ctx, target) => ctx.page.call('ShowImageInWindow', { Path: target, enable: false }),
    },
    {
      // "DownloadByFileEx" of the folder and name saveName names. Inside, the made-up record is not
      // the device's (the older page's download of a found record is e2e.older-page's).
      method: 'DownloadByRecordFileEx', logsAs: 'DownloadByFileEx', takes: ['saveName'], use: 'write',
      insideFails: 'the record info names no record of the device',
      call: async (ctx, target) => {
        await older(ctx);
        return ctx.page.call('DownloadByRecordFileEx', Object.assign(stemAndExtension(target, 'saveName', 'format'),
                                                                     { fileInfo: JSON.stringify({ FilePath: '/mnt/sd/a.dav' }) }));
      },
      refused: -6,
    },
    {
      // The configuration file sent to the device ("ImportConfigFile").
      method: 'PostOneHttpRequest', logsAs: 'ImportConfigFile', takes: ['fileName'], use: 'read',
      prepare: (ctx, target) => fs.writeFileSync(target, 'config'),
      call: async (ctx, target) => {
        await older(ctx);
        return ctx.page.call('PostOneHttpRequest', { url: 'http://192.168.1.108/cgi', fileName: target, contentType: '', sessionID: '1', event: '' });
      },
      refused: false,
    },
    {
      // The configuration file the device's export is written into ("ExportConfigFile").
      method: 'RequestOneCGIInteraction', logsAs: 'ExportConfigFile', takes: ['fileName'], use: 'write',
      call: async (ctx, target) => {
        await older(ctx);
        return ctx.page.call('RequestOneCGIInteraction', { url: 'http://192.168.1.108/cgi?session=1', fileName: target, event: '' });
      },
      refused: false,
    },
  ],
};
