#include "platform/Screen.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WindowState.h"

namespace platform {

using namespace detail;

namespace {

// One window to paint: where it lies on the screen and the part of it its ancestors let show.
struct Layer {
    WindowPtr window;
    Rect onScreen;
    Rect visible;
    bool topLevel = false;
};

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) {
        return Rect{};
    }
    return r;
}

bool isEmpty(const Rect& r) {
    return r.width() <= 0 || r.height() <= 0;
}

// Bottom first, each window before its children, so that painting in order leaves the topmost on top.
void collectLayers(Desktop& d, const WindowData& container, Point origin, const Rect& clip, bool topLevel,
                   std::vector<Layer>& layers) {
    for (auto it = container.children.rbegin(); it != container.children.rend(); ++it) {
        WindowPtr window = d.share(*it);
        if (!window || (window->style & WS_VISIBLE) == 0) {
            continue;
        }
        const Rect onScreen{origin.x + window->rect.left, origin.y + window->rect.top,
                            origin.x + window->rect.right, origin.y + window->rect.bottom};
        const Rect visible = intersect(clip, onScreen);
        if (isEmpty(visible)) {
            continue;  // its children lie inside it, so none of them shows either
        }
        layers.push_back(Layer{window, onScreen, visible, topLevel});
        collectLayers(d, *window, Point{onScreen.left, onScreen.top}, visible, false, layers);
    }
}

void fillRect(Raster& screen, const Rect& area, ColorRef colour) {
    if (isEmpty(area)) {
        return;
    }
    // The first row pixel by pixel, the others copied from it.
    const std::uint8_t pixel[4] = {redOf(colour), greenOf(colour), blueOf(colour), 255};
    const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
    std::uint8_t* first = screen.data() + static_cast<std::size_t>(area.top) * screen.stride() +
                          static_cast<std::size_t>(area.left) * 4;
    for (std::size_t offset = 0; offset < rowBytes; offset += 4) {
        std::memcpy(first + offset, pixel, 4);
    }
    for (int y = area.top + 1; y < area.bottom; ++y) {
        std::memcpy(first + static_cast<std::size_t>(y - area.top) * screen.stride(), first, rowBytes);
    }
}

// The window's pixels over what lies below, by their alpha: a window that never painted lets the
// screen below show through. A run of opaque pixels is copied whole, alpha too: the screen's own
// alpha is opaque everywhere.
void blendRaster(Raster& screen, const Raster& pixels, const Layer& layer) {
    const Rect area = intersect(
        layer.visible, Rect{layer.onScreen.left, layer.onScreen.top, layer.onScreen.left + pixels.width(),
                            layer.onScreen.top + pixels.height()});
    for (int y = area.top; y < area.bottom; ++y) {
        const std::uint8_t* from = pixels.data() +
                                   static_cast<std::size_t>(y - layer.onScreen.top) * pixels.stride() +
                                   static_cast<std::size_t>(area.left - layer.onScreen.left) * 4;
        std::uint8_t* to = screen.data() + static_cast<std::size_t>(y) * screen.stride() +
                           static_cast<std::size_t>(area.left) * 4;
        for (int x = area.left; x < area.right;) {
            int opaque = 0;
            while (x + opaque < area.right && from[opaque * 4 + 3] == 255) {
                ++opaque;
            }
            if (opaque > 0) {
                std::memcpy(to, from, static_cast<std::size_t>(opaque) * 4);
                x += opaque;
                from += static_cast<std::size_t>(opaque) * 4;
                to += static_cast<std::size_t>(opaque) * 4;
                continue;
            }
            const unsigned alpha = from[3];
            if (alpha != 0) {
                for (int c = 0; c < 3; ++c) {
                    to[c] = static_cast<std::uint8_t>((from[c] * alpha + to[c] * (255 - alpha) + 127) / 255);
                }
            }
            ++x;
            from += 4;
            to += 4;
        }
    }
}

void paintLayer(Raster& screen, const Layer& layer) {
    if (layer.window->foreign) {
        fillRect(screen, layer.visible,
                 layer.topLevel ? Screen::kForeignFrameColour : Screen::kForeignSurfaceColour);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(layer.window->rasterMutex);
    blendRaster(screen, layer.window->raster, layer);
}

struct NewestPicture {
    std::mutex mutex;
    ScreenPicture picture;
    std::uint64_t composedAtChange = 0;
    std::chrono::steady_clock::time_point composedAt;
    // A picture nobody holds any more, painted over by the next composition: a screen-sized
    // buffer is not allocated (and first touched) again for each picture. Under its own lock,
    // which the last holder of a picture takes when it lets go.
    std::mutex spareMutex;
    std::unique_ptr<Raster> spare;
};

NewestPicture& newestPicture() {
    static NewestPicture* newest = new NewestPicture;  // threads may still ask while the process ends
    return *newest;
}

std::unique_ptr<Raster> takeSpare() {
    NewestPicture& newest = newestPicture();
    std::lock_guard<std::mutex> guard(newest.spareMutex);
    return newest.spare ? std::move(newest.spare) : std::make_unique<Raster>();
}

// Shared with whoever asks; the last one to let go hands the raster back as the spare.
std::shared_ptr<const Raster> shareAsPicture(std::unique_ptr<Raster> raster) {
    return std::shared_ptr<const Raster>(raster.release(), [](const Raster* done) {
        NewestPicture& newest = newestPicture();
        std::lock_guard<std::mutex> guard(newest.spareMutex);
        newest.spare.reset(const_cast<Raster*>(done));
    });
}

// Pixels are read outside the window system's lock, each under its window's raster lock.
void composeInto(Raster& screen) {
    std::vector<Layer> layers;
    Rect screenRect;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        const WindowData& desktop = *d.find(d.desktop);
        screenRect = Rect{0, 0, desktop.rect.width(), desktop.rect.height()};
        collectLayers(d, desktop, Point{0, 0}, screenRect, true, layers);
    }
    screen.resize(screenRect.width(), screenRect.height());
    screen.fill(Screen::kDesktopColour);
    for (const Layer& layer : layers) {
        paintLayer(screen, layer);
    }
}

}  // namespace

Raster Screen::compose() {
    Raster screen;
    composeInto(screen);
    return screen;
}

ScreenPicture Screen::newest(int picturesPerSecond, std::chrono::steady_clock::time_point now) {
    NewestPicture& newest = newestPicture();
    std::lock_guard<std::mutex> guard(newest.mutex);
    // Read before composing: a change made while composing makes the next request compose again.
    const std::uint64_t change = desktopState().changes.load(std::memory_order_acquire);
    const auto interval = std::chrono::milliseconds(1000 / std::clamp(picturesPerSecond, 1, 1000));
    const bool changed = !newest.picture.raster || change != newest.composedAtChange;
    if (!changed || (newest.picture.raster && now - newest.composedAt < interval)) {
        return newest.picture;
    }
    std::unique_ptr<Raster> screen = takeSpare();
    composeInto(*screen);
    newest.picture.raster = shareAsPicture(std::move(screen));
    ++newest.picture.number;
    newest.composedAtChange = change;
    newest.composedAt = now;
    return newest.picture;
}

}  // namespace platform
