#pragma once
// The vector forms of the plane rotation. Every form gives the bytes of the reference form; the
// kernel set runs the fastest one this processor has, and the tests run each of them.
#include <vector>

#include "codecs/vidpolish/Plane.h"

namespace Vidpolish {

using RotatePlaneFunction = void (*)(const ConstPlane& in, const Plane& out, int type);

struct RotatePlaneForm {
    const char* name;
    RotatePlaneFunction rotate;
    bool available;  // whether this processor runs it
};

std::vector<RotatePlaneForm> RotatePlaneForms();

// The fastest available form: type 1, 2 or 4, the output already checked to fit.
void SimdRotatePlane(const ConstPlane& in, const Plane& out, int type);

}  // namespace Vidpolish
