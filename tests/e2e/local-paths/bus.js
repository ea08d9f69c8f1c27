// The local paths of the bus's own methods (see local-paths.test.js).
'use strict';
const fs = require('fs');

module.exports = {
  none: [
    'ConfirmSupportCapability', 'CreatePluginWindow', 'GetVersion', 'NoticeInitializedSignal', 'ResizeVideo',
    'ResizeVideoByDoc', 'SetScreenSize', 'SetTabName', 'ShowWindow',
  ],
  rows: [
    {
      // Played by the platform's sound service (its stand-in records it); the page host's own
      // "OpenAudioFile" takes the same checked parameter.
      method: 'OpenAudioFile', takes: ['fileName'], use: 'read',
      prepare: (ctx, target) => fs.writeFileSync(target, 'RIFF'),
      call: (ctx, target) => ctx.page.call('OpenAudioFile', { fileName: target }),
      refused: false,
    },
  ],
};
