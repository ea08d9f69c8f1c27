/*
 * Paints a window's registered drawings on a worker thread and gives the player a finished picture
 * to show. Update stores data in the table and posts wake_; the worker then copies the table, runs
 * the drawing functions on an off-screen context and moves the result into the view's cache, from
 * which OnDraw paints. tableMutex_ covers the table, and cacheMutex_ the final copy into the cache
 * and the painting from it. Neither is held while drawing functions run, so a slow one delays
 * neither Update nor OnDraw.
 */
#include "media/overlays/CMemoryDraw.h"

#include <cmath>
#include <utility>

#include "framework/ComponentHelpers.h"
#include "framework/LogWriter.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr const char* kSource = "MemoryDraw";

void Log(const char* text, int line, const char* function) {
    Foundation::WriteLogLevel3("Avcore", text, kSource, line, function);
}

// Holds a CMutex for one scope.
class Locked {
  public:
    explicit Locked(Foundation::CMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~Locked() { mutex_.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    Foundation::CMutex& mutex_;
};

}  // namespace

CMemoryDraw::CMemoryDraw(const ComponentContext* context, int nodeIndex) : nodeIndex_(nodeIndex) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

// The order matters: the cleared flag ends the worker's loop, but the worker may be blocked in
// Wait, so without the post Join would not return. The table is cleared only once no pass can be
// running.
CMemoryDraw::~CMemoryDraw() {
    enable(false);
    wake_.Post();
    worker_.Join();
    Locked lock(tableMutex_);
    drawings_.clear();
}

Partsdeck::IPlayerMgrSet::DrawHandler CMemoryDraw::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CMemoryDraw::OnDraw);
}

int CMemoryDraw::ActivePlayer() const {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex_) : 0;
}

int CMemoryDraw::Add(const DrawFunction& draw) {
    Locked lock(tableMutex_);
    ++counter_;
    // The key and the returned identifier are the same signed reading of the counter's low 32
    // bits, so Remove and Update find the entry even for a negative identifier: counter 0x80000000
    // gives -2147483648 in both places.
    drawings_[static_cast<int64_t>(static_cast<int32_t>(counter_ & 0xFFFFFFFFu))] =
        Drawing{Foundation::Any(), draw};
    return static_cast<int32_t>(counter_ & 0xFFFFFFFFu);
}

bool CMemoryDraw::Remove(int id, bool& empty) {
    Locked lock(tableMutex_);
    auto found = drawings_.find(static_cast<int64_t>(id));
    if (found == drawings_.end()) {
        return false;
    }
    drawings_.erase(found);
    empty = drawings_.empty();
    return true;
}

bool CMemoryDraw::Update(int id, const Foundation::Any* data) {
    {
        Locked lock(tableMutex_);
        auto found = drawings_.find(static_cast<int64_t>(id));
        if (found == drawings_.end()) {
            return false;
        }
        // Null data empties the stored value; the drawing function is still called on the next
        // pass.
        found->second.data = data == nullptr ? Foundation::Any() : *data;
    }
    // Posted after the table lock is released, so the woken worker does not run straight into it.
    wake_.Post();
    return true;
}

bool CMemoryDraw::enable(bool on) {
    if (enabled_.load() == on) {
        return true;
    }
    enabled_.store(on);
    // Disconnecting uses the player recorded at connection, because the window's active player may
    // have changed since then.
    const int player = on ? ActivePlayer() : drawPlayer_;
    if (players_.get() == nullptr || players_->GetActivePlayer.empty() || player <= 0) {
        Log("nPlayerID is 0,CMemoryDraw::enable nPlayerID <= 0", __LINE__, "Avcore::CMemoryDraw::enable");
        return false;
    }
    if (on) {
        worker_.Start(CDelegateThread::Body(this, &CMemoryDraw::WorkerLoop));
        drawPlayer_ = player;
        if (!players_->ConnectDraw.empty()) {
            players_->ConnectDraw(player, DrawHandler(), nullptr);
        }
        return true;
    }
    if (!players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(player, DrawHandler());
    }
    drawPlayer_ = 0;
    return true;
}

void CMemoryDraw::WorkerLoop() {
    while (enabled_.load()) {
        wake_.Wait();
        DrawPass();
    }
}

void CMemoryDraw::DrawPass() {
    for (;;) {
        // The pass works on a copy, so a drawing removed meanwhile may still be called once more
        // by the pass already running.
        std::map<int64_t, Drawing> drawings;
        {
            Locked lock(tableMutex_);
            drawings = drawings_;
        }
        Panekit::IView* view =
            display_ && !display_->GetWindowView.empty() ? display_->GetWindowView(nodeIndex_) : nullptr;
        if (view == nullptr) {
            return;
        }
        // A worker woken after disabling, as in the destructor, takes this branch: it resets the
        // cache instead of drawing, and the loop then ends.
        if (!enabled_.load() || drawings.empty()) {
            Locked lock(cacheMutex_);
            view->ResetCache(true);
            return;
        }
        wpRect client{0, 0, 0, 0};
        view->GetClientRect(&client);
        const float width = std::fabs(client.right - client.left);
        const float height = std::fabs(client.bottom - client.top);
        {
            Locked lock(cacheMutex_);
            // While either cached side is 0 the client size is simply taken over. Otherwise a
            // change restarts the pass: with 640 x 480 cached and a client of 800 x 600, the cache
            // is reset, 800 x 600 is stored, and the next round finds equal sizes and draws.
            if (cachedWidth_ != 0 && cachedHeight_ != 0 &&
                (static_cast<float>(cachedWidth_) != width || static_cast<float>(cachedHeight_) != height)) {
                view->ResetCache(true);
                cacheMutex_.Unlock();
                view->ResetCache(false);
                cachedWidth_ = static_cast<int>(width);
                cachedHeight_ = static_cast<int>(height);
                // Locked again before leaving the scope, because the destructor of lock unlocks
                // once more.
                cacheMutex_.Lock();
                continue;  // the pass starts again at the new size
            }
            cachedWidth_ = static_cast<int>(width);
            cachedHeight_ = static_cast<int>(height);
        }
        HDC memory = view->CreateDC(0, cachedWidth_, cachedHeight_);
        if (memory == nullptr) {
            Log("onDrawingTimer>>CreateDC memDC fail", __LINE__, "Avcore::CMemoryDraw::drawMemDataSingal");
            return;
        }
        const int player = ActivePlayer();
        const int port = players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(player) : 0;
        for (auto& [key, drawing] : drawings) {
            if (!drawing.draw.empty()) {
                drawing.draw(nodeIndex_, port, memory, &drawing.data);
            }
        }
        {
            Locked lock(cacheMutex_);
            UpdateCache(*view, cachedWidth_, cachedHeight_);
        }
        // Passes that end early, for want of a view, a drawing or a memory context, are not
        // counted.
        passes_.fetch_add(1);
        return;
    }
}

// The caller must hold cacheMutex_, so that OnDraw cannot paint between these steps. A failed step
// is logged and skips the rest.
void CMemoryDraw::UpdateCache(Panekit::IView& view, int width, int height) {
    static const char* const kFunction = "Avcore::CMemoryDraw::updateCacheDC";
    if (view.CreateDC(1, width, height) == nullptr) {
        Log("updateCachDC>>CreateDC midDC fail", __LINE__, kFunction);
        return;
    }
    if (!view.CopyToMidDC(width, height)) {
        Log("updateCachDC>>CopyToMidDC fail", __LINE__, kFunction);
        return;
    }
    view.ResetCache(false);
}

bool CMemoryDraw::OnDraw(int nodeIndex, long, HDC dc) {
    Panekit::IView* view =
        display_ && !display_->GetWindowView.empty() ? display_->GetWindowView(nodeIndex_) : nullptr;
    if (view == nullptr || nodeIndex != nodeIndex_) {
        return false;
    }
    // Waits at most for a cache step of the worker, not for the drawing functions.
    Locked lock(cacheMutex_);
    view->PaintCache(dc, cachedWidth_, cachedHeight_);
    return true;
}

}  // namespace Avcore
