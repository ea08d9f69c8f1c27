#pragma once
// G.711 A-law encoding of 16-bit samples for the talkback.
namespace Avcore {

// One code per whole 16-bit sample of byteCount bytes; outLength receives the count. Answers 1.
int G711AEncode(int byteCount, int* outLength, const short* samples, unsigned char* out);

}  // namespace Avcore
