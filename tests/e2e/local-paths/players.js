// The local paths of the players and windows (see local-paths.test.js).
'use strict';
const assert = require('assert');
const fs = require('fs');
const { connectLive } = require('../lib/live');
const { aRecording } = require('./recording-more');

const picture = async (ctx, target) => {
  assert.strictEqual(await ctx.page.call('CrabOnePictureByName', { format: 1, path: target, open: false }), 0);
};

module.exports = {
  none: [
    'ActiveNextVideoWindow', 'AdjustAllFluency', 'AdjustImageParams', 'AdjustVolume', 'ClearupWindowPrompt',
    'CloseAllVideoAudio', 'ClosePlayer', 'ConnectRealTimeVideo', 'ConnectRealVideo', 'ControlAudio',
    'ControlAudioChannel', 'CreateMultiNodeDisplay', 'CreateUserDisplay', 'DisConnectAllChannel',
    'DisConnectAllRealVideo', 'DisConnectRealVideo', 'EnablDisplayResolution', 'EnableDoubleClickFullScreen',
    'EnableOperation', 'FastLocalFile', 'FastPlayBack', 'GetDecodeTime', 'GetSelectedNodeIndex',
    'GetSelectedViewIndex', 'GetSelectedWinID', 'GetWinID', 'PauseLocalFile', 'PausePlayBack', 'PauseRealPlay',
    'PlayBackFrame', 'PlayOneFrame', 'PlayOpenSound', 'PlayPreFrame', 'PlayStopSound', 'PlaybackOneByOne',
    'ProhibitPublicSelView', 'QueryVideoAudioStatus', 'RelayoutViews', 'ResumeLocalFile', 'ResumePlayBack',
    'ResumeRealPlay', 'SelectVideoWindow', 'SelectWindow', 'SetAllVideoDisplayRadio', 'SetAntiAliasEnable',
    'SetAudioFuncPro', 'SetCloseBtnEnble', 'SetDecodeRenderType', 'SetDecodeType', 'SetDelayTime',
    'SetDelayTimeAndLevel', 'SetDisplayRadioOfVideo', 'SetDisplayRadioofAllVideo', 'SetFullscreen',
    'SetLocalPlayTime', 'SetModuleMode', 'SetMultiScreenTrackMode', 'SetPicQuality', 'SetPlaybackVolume',
    'SetRuleTrackAlarm', 'SetShowButton', 'SetShowMultiScreenMode', 'SetTrackTime', 'SetTranslationTable',
    'SetVerticalSyncEnable', 'SetVideoWindowText', 'SetVisibilityOfAllButtons', 'SetVisibleViews', 'SetVolume',
    'SetWebBrowserPixelRatio', 'ShowOneButton', 'ShowToolbar', 'ShowViews', 'SingleFrameLocalFile',
    'SlowLocalFile', 'SlowPlayBack', 'StopLocalFile', 'StopPlayBack', 'SwicthMultiWndNum', 'TurnOffAudio',
    'TurnOnAudio', 'UnShowPictureOnWnd',
  ],
  rows: [
    {
      method: 'PlayLocalFile', takes: ['filePath'], use: 'read',
      prepare: async (ctx, target) => fs.copyFileSync(await aRecording(ctx), target),
      call: (ctx, target) => ctx.page.call('PlayLocalFile', { filePath: target }),
      refused: false,
      works: async (ctx) => {
        // The local file took the window from the live video: the live video comes back.
        assert.strictEqual(await ctx.page.call('StopLocalFile', {}), true);
        await connectLive(ctx.page, ctx.device);
      },
    },
    {
      method: 'ShowPictureOnWnd', takes: ['path'], use: 'read', prepare: picture,
      call: (ctx, target) => ctx.page.call('ShowPictureOnWnd', { node: 0, mode: 1, path: target }),
      refused: 0,
      works: async (ctx) => {
        assert.strictEqual(await ctx.page.call('UnShowPictureOnWnd', { node: 0 }), 1);
        // The picture took the window from the live video: the live video comes back.
        await connectLive(ctx.page, ctx.device);
      },
    },
  ],
};
