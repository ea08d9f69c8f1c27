// The fisheye methods take no local path (see local-paths.test.js).
'use strict';
module.exports = {
  none: [
    'ControlFe', 'SetFeInstallMode', 'SetFeShowMode', 'SetFisheyeParams',
  ],
  rows: [],
};
