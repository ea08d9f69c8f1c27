// The texts the components draw over the video, in the page's language (English here): without
// them the windows would show the texts' own keys. The page hands them over once the components
// are loaded ("SetTranslationTable").
(function (global) {
  'use strict';

  global.UI_TEXTS = {
    'com.PleaseDrawShapeTip': 'Draw the shape with the mouse',
    'com.DrawingIsCompletedTip': 'Drawing done',
    'com.RegionBordersCantdrawTip': 'A region\'s borders may not cross',
    'com.Second': 's',
    'com.Unit': 'unit',
    'com.People': 'people',
    'com.CarNum': 'vehicles',
    'ivs_MotorVehicle': 'motor vehicles',
    'ivs_NoMotorVehicle': 'non-motor vehicles',
    'ivs.StandedTime': 'standing time',
    'ivs.Uint': 'unit',
    'ivs.NonMotorDoor': 'non-motor gate',
    'ivs_traffic.car_way': 'lane',
  };
})(typeof window !== 'undefined' ? window : globalThis);
