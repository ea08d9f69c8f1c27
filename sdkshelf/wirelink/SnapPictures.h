#pragma once
// The pictures of a simulated event notification: every picture reference of the form
// {"Picture": {"width", "height", "colour"}} becomes a painted JPEG in one attachment ({"Picture":
// {"file": path}} the bytes of that file), and the
// reference is replaced by "Offset", "Length", "Width" and "Height" inside that attachment.
#include <cstdint>
#include <vector>

#include <json/json.h>

namespace Wirelink {

class SnapPictures {
  public:
    // Paints every reference found anywhere inside `value` and appends the pictures to `attachment`.
    static void PaintReferences(Json::Value& value, std::vector<uint8_t>& attachment);
    // Appends one picture and describes it in `reference`.
    static void Append(const std::vector<uint8_t>& jpeg, int width, int height, Json::Value& reference,
                       std::vector<uint8_t>& attachment);
};

}  // namespace Wirelink
