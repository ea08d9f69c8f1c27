// Where the heat-map tests look on the screen picture: the video area of four windows (2 x 2) placed
// at the page's top left, and the ramp's hot colours.
'use strict';

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };

// A point of window `node` of the 2 x 2 grid at fractions (fx, fy) of the window.
function pointIn(node, fx, fy) {
  return { x: Math.round(AREA.left + (node % 2 + fx) * AREA.width / 2),
           y: Math.round(AREA.top + (Math.floor(node / 2) + fy) * AREA.height / 2) };
}

// Hot ramp colours: red full, blue low (yellow through red).
function isHot(pixel) { return pixel[0] > 180 && pixel[2] < 90 && pixel[0] - pixel[2] > 120; }

module.exports = { VIDEO, PAGE_TOP, AREA, pointIn, isHot };
