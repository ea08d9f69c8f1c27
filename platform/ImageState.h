#pragma once

namespace platform {

// The state of a library image whose threads run the image's own code. Held by a function-local
// static of the image, it lives as long as the image: unloading it (or the program's end) first
// stops those threads (`Reset()`), then frees the state, so nothing of it outlives the image.
template <typename State>
struct ImageState {
    State* state = new State();
    ImageState() = default;
    ImageState(const ImageState&) = delete;
    ImageState& operator=(const ImageState&) = delete;
    ~ImageState() {
        state->Reset();
        delete state;
    }
};

}  // namespace platform
