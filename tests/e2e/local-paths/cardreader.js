// The card reader methods take no local path (see local-paths.test.js).
'use strict';
module.exports = {
  none: [
    'AsynchronousOpenCardIssuer', 'AsynchronousReadCardNumber', 'ClearCardNumber', 'CloseCardIssuer',
    'InitCardIssuer', 'StopReadCardNumber',
  ],
  rows: [],
};
