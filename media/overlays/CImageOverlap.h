#pragma once
// The pictures laid over one window: their table, the mouse that selects, drags and resizes them,
// and the drawing pass in the window player's draw callback that paints them all through the
// window's image signal into one off-screen image.
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/ISignal.h"
#include "framework/SharedPtr.h"
#include "interfaces/IImageOverlapSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/WinTypes.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/RectHelpers.h"
#include "media/overlays/CImageOP.h"

namespace Avcore {

class CImageOverlap : public Foundation::IWinEventHandler,
                      public Foundation::ISignal::IDestructor,
                      public std::enable_shared_from_this<CImageOverlap> {
  public:
    static constexpr unsigned kLastIdentifier = 2147483646u;
    enum DragState : unsigned {
        kIdle = 0,
        kMovePressed = 10,
        kMoving = 11,
        kResizePressed = 12,
        kResizing = 13
    };

    CImageOverlap(const ComponentContext* context, int nodeIndex);
    CImageOverlap(const CImageOverlap&) = delete;
    CImageOverlap& operator=(const CImageOverlap&) = delete;
    ~CImageOverlap() override;

    // Joins the window's mouse handlers and the draw signal of the window's player (which holds the
    // overlay while the connection lives); a window without video is drawn over once its video
    // opens (JoinPlayer).
    void Attach();
    // Draws over `playerId`'s video from its next frame, leaving the player it drew over; true when
    // the player's draw signal took it. Nothing changes when it draws there already.
    bool JoinPlayer(int playerId);
    // Leaves the player's draw signal.
    void Notify() override;
    // Everything the overlay joined, left on the component thread: draw signal, mouse, pictures.
    void Detach();
    // True while connected to a player's draw signal.
    bool IsDrawing() const { return drawing_->load(); }

    // `counter` is the component's last picture identifier; a picture that is added takes the next.
    bool addOneImage(const char* name, unsigned& counter, int posX, int posY, int width);
    // The steps of addOneImage for a picture measured elsewhere: the request checked (the picture
    // file to measure; none, with its log line, for a refused one), then the picture added at the
    // size measured (false, with its log line, for one that could not be read).
    std::optional<std::string> PictureFileOf(const char* name, int posX, int posY, int width);
    bool AddMeasuredImage(const char* name, unsigned& counter, int posX, int posY, int width, bool measured,
                          int pictureWidth, int pictureHeight);
    bool setImagePixel(unsigned id, int width);
    bool setImageContent(unsigned id, const char* text);
    bool SetSelImage(unsigned id, bool selected);
    bool removeOneImage(unsigned id);
    void RemoveAllImages();

    // The player's draw signal, on the play library's thread.
    bool OnPlayerDraw(int nodeIndex, long value, HDC dc);

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int secondary) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnMouseMove(WinEventArgs* event, int secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;

    std::shared_ptr<CImageOP> Picture(unsigned id) const;
    unsigned SelectedId() const { return selectedId_; }
    unsigned DragStateNow() const { return dragState_; }
    size_t PictureCount() const { return pictures_.size(); }

  private:
    // Holds the overlay for as long as its draw connection lives, and says when it ended.
    struct DrawLink : Foundation::ISignal::IDestructor {
        DrawLink(std::shared_ptr<CImageOverlap> held, std::shared_ptr<std::atomic<bool>> drawing)
            : overlay(std::move(held)), drawing(std::move(drawing)) {}
        void Notify() override { drawing->store(false); }
        std::shared_ptr<CImageOverlap> overlay;
        std::shared_ptr<std::atomic<bool>> drawing;
    };

    Partsdeck::IPlayerMgrSet::DrawHandler DrawHandler();
    wpRect NodeScreenRect() const;
    wpRect PixelRect(const CImageOP& picture, const wpRect& window) const;
    int HitTestSelected(const wpPoint& point) const;
    bool MoveSelected(const wpPoint& point, const wpRect& window);
    bool ResizeSelected(const wpPoint& point, const wpRect& window);
    void FireImageState(unsigned id, const CImageOP* picture, bool selected);
    void ClearSelection();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IImageOverlapSet> images_;
    std::map<unsigned, std::shared_ptr<CImageOP>> pictures_;
    std::atomic<int> pictureCount_{0};
    int nodeIndex_;
    int playerId_ = 0;
    std::string resourceFolder_;
    std::shared_ptr<CImageOP> selected_;
    unsigned selectedId_ = 0;
    int hitPart_ = -1;
    unsigned dragState_ = kIdle;
    wpPoint dragPoint_{0, 0};
    std::shared_ptr<std::atomic<bool>> drawing_ = std::make_shared<std::atomic<bool>>(false);
    bool attached_ = false;
};

}  // namespace Avcore
