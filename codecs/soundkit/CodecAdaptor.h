#pragma once

#include <cstdint>

#include "codecs/soundkit/CodecNode.h"

namespace Soundkit {

// Fills a node with the adaptor of its type; false for a type without adaptor (its slots stay empty).
bool FillCodecNode(int32_t type, CodecNode& node);

}  // namespace Soundkit
