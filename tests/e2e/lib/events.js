// What the event-picture tests share: JPEG pictures written to files, and a devices file whose gate
// camera shows a face detection and a face recognition with those pictures, and a vehicle at a
// junction, to every new event subscription.
'use strict';
const fs = require('fs');
const path = require('path');
const { DEVICE } = require('./live');

function writeJpeg(jpeg, file, width, height, colour) {
  const data = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) { data.set([...colour, 255], i * 4); }
  fs.writeFileSync(file, jpeg.encode({ width, height, data }, 85).data);
  return fs.readFileSync(file);
}

// The scene's colour and the vehicle cut's size.
const JUNCTION = { colour: [40, 90, 160], cutWidth: 320, cutHeight: 180 };
// The speeding vehicle's scene and cuts.
const OVERSPEED = { scene: [640, 360], vehicle: [320, 180], plate: [160, 180] };

// The three pictures in `folder`: { files: {face, recognised, candidate}, bytes: {...} }.
function facePictures(jpeg, folder) {
  const files = { face: path.join(folder, 'face.jpg'), recognised: path.join(folder, 'recognised.jpg'),
                  candidate: path.join(folder, 'candidate.jpg') };
  const bytes = {
    face: writeJpeg(jpeg, files.face, 96, 120, [200, 160, 130]),
    recognised: writeJpeg(jpeg, files.recognised, 80, 100, [210, 170, 140]),
    candidate: writeJpeg(jpeg, files.candidate, 64, 80, [180, 150, 120]),
  };
  return { files, bytes };
}

function faceDevicesFile(out, folder, files) {
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const gate = devices.devices.find((d) => d.address === DEVICE.ip);
  gate.snapEventsOnAttach = true;
  // These tests count the events they script: none repeats on its own.
  delete gate.snapEventsEvery;
  gate.snapEvents = [
    { Channel: 0, Time: '2026-12-17 08:30:00', PictureType: 2,
      Events: [{ Code: 'FaceDetection', Data: { Name: 'FaceDetection', Sex: 'Man', Age: 34, Feature: ['WearGlasses', 'Smile'],
        Object: { ObjectID: 12, RelativeID: 3, Image: { Picture: { file: files.face } } } } }] },
    { Channel: 0, Time: '2026-12-17 08:31:10', PictureType: 0,
      Events: [{ Code: 'FaceRecognition', Data: { Name: 'FaceRecognition',
        Object: { ObjectID: 13, SerialUUID: 'face-13', Image: { Picture: { file: files.recognised } } },
        Face: { Sex: 'Woman', Age: 29, Feature: ['NoGlasses'] },
        Candidates: [{ Similarity: 92, Person: { Name: 'Ann Lee', Sex: 'Female', Birthday: '1985-07-21', GroupName: 'Staff list',
          Image: [{ Picture: { file: files.candidate } }] } }] } }] },
    // A vehicle at a junction, cut out of the scene by the receiver: the middle quarter of the picture.
    { Channel: 0, Time: '2026-12-17 08:32:20', PictureType: 0, Resolution: [640, 360], PluginCutOutEnable: true,
      // The parser of the code reads the cut-out grid from the event itself: here the grid of the box.
      Events: [{ Code: 'TrafficJunction', Resolution: [8192, 8192], PluginCutOutEnable: true, Data: { Class: 'Traffic', ClassAlias: 'Gate',
        Vehicle: { ObjectID: 31, BoundingBox: [2048, 2048, 6144, 6144], Category: 'Saloon' },
        Object: { ObjectID: 32, Text: 'A12345' },
        SceneImage: { Picture: { width: 640, height: 360, colour: [40, 90, 160] } } } }] },
    // A speeding vehicle: the parser of its code cuts the vehicle and the plate out of the scene.
    { Channel: 0, Time: '2026-12-17 08:33:30', PictureType: 0,
      Events: [{ Code: 'TrafficOverSpeed', Data: { EventID: 7,
        Vehicle: { ObjectID: 41, BoundingBox: [0, 0, 4096, 4096] },
        Object: { ObjectID: 42, BoundingBox: [4096, 4096, 6144, 8192] },
        SceneImage: { Picture: { width: 640, height: 360, colour: [40, 90, 160] } } } }] },
  ];
  const file = path.join(folder, 'devices.json');
  fs.writeFileSync(file, JSON.stringify(devices));
  return file;
}

module.exports = { facePictures, faceDevicesFile, JUNCTION, OVERSPEED };
