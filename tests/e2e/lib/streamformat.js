// Files of the system's stream format, as the simulated devices write them: frames of a 56-byte
// little-endian header (sealed with CRC-32 check values of the picture and of the header) followed
// by a JPEG picture. Tests write recordings with it and read the frames of written files back.
'use strict';
const jpeg = require('jpeg-js');

const MAGIC = 0x31464C57; // "WLF1"
const HEADER_SIZE = 56;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let value = n;
    for (let bit = 0; bit < 8; ++bit) { value = value & 1 ? 0xEDB88320 ^ (value >>> 1) : value >>> 1; }
    table[n] = value >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) { crc = CRC_TABLE[(crc ^ byte) & 0xFF] ^ (crc >>> 8); }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// A solid picture of width x height with a white block whose place moves with the sequence.
function picture(width, height, sequence) {
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4;
      const block = x >= (sequence * 8) % width && x < (sequence * 8) % width + 16 && y < 16;
      data[at] = block ? 255 : 30; data[at + 1] = block ? 255 : 110; data[at + 2] = block ? 255 : 60; data[at + 3] = 255;
    }
  }
  return jpeg.encode({ data, width, height }, 80).data;
}

// One sealed video frame, 40 ms after the one before, dated 2026-12-17 08:00:00 on.
function videoFrame(sequence, width, height) {
  const payload = Buffer.from(picture(width, height, sequence));
  const header = Buffer.alloc(HEADER_SIZE);
  header.writeUInt32LE(MAGIC, 0);
  header.writeUInt16LE(HEADER_SIZE, 4);
  header.writeUInt16LE(1, 6); // video, JPEG
  header.writeUInt32LE(sequence, 8);
  header.writeUInt32LE(payload.length, 12);
  header.writeUInt16LE(width, 16);
  header.writeUInt16LE(height, 18);
  header.writeBigUInt64LE(BigInt(sequence * 40), 24);
  const seconds = Math.floor(sequence * 40 / 1000);
  [2026, 12, 17, 8, Math.floor(seconds / 60), seconds % 60].forEach((value, i) => header.writeInt16LE(value, 32 + 2 * i));
  header.writeUInt16LE(25, 44); // frame rate
  header.writeUInt16LE(1, 46); // key frame
  header.writeUInt32LE(crc32(payload), 48);
  header.writeUInt32LE(crc32(header.subarray(0, 52)), 52);
  return Buffer.concat([header, payload]);
}

function recording(count, width, height) {
  const frames = [];
  for (let sequence = 1; sequence <= count; ++sequence) { frames.push(videoFrame(sequence, width, height)); }
  return Buffer.concat(frames);
}

// The frames of a file's bytes: { sequence, width, height, picture (decoded) }.
function framesOf(bytes) {
  const frames = [];
  let at = 0;
  while (at + HEADER_SIZE <= bytes.length && bytes.readUInt32LE(at) === MAGIC) {
    const headerSize = bytes.readUInt16LE(at + 4);
    const length = bytes.readUInt32LE(at + 12);
    const payload = bytes.subarray(at + headerSize, at + headerSize + length);
    frames.push({ sequence: bytes.readUInt32LE(at + 8), width: bytes.readUInt16LE(at + 16), height: bytes.readUInt16LE(at + 18), picture: jpeg.decode(payload) });
    at += headerSize + length;
  }
  return frames;
}

module.exports = { HEADER_SIZE, crc32, videoFrame, recording, framesOf };
