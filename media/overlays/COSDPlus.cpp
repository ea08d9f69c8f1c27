/*
 * Draws two kinds of text that arrive with a player's analysis data over its window, and puts the
 * same text on pictures caught from that player. OnAnalysisData turns packets into shared objects
 * and puts them in one of two rings, records_ for stream text and blocks_ for the text block of a
 * JSON event; OnDraw and OnCatchOnePicture take them from there. An empty pointer in a ring means
 * nothing to draw, and that is how text is withdrawn. The packets need Enable(true), which
 * connects the handlers to the active player, while the picture signal is connected from
 * construction on.
 */
#include "media/overlays/COSDPlus.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/WindowViewRects.h"

namespace Avcore {

namespace {

// Positions of both kinds of text run from 0 to this value across the window, whatever its size: x
// = 4096 in a window 800 wide is 800 * 4096 / 8191, about 400.
constexpr float kGrid = 8191.0f;
constexpr const char* kBlockCode = "DavuzAdezado";

// The copy reads as many bytes as out.font holds, so CTextPen::fontName must not be the smaller
// array. The last byte is forced to zero in case the name fills the field.
Panekit::wpPen PenOf(const CTextPen& pen) {
    Panekit::wpPen out{pen.red, pen.green, pen.blue, pen.alpha, pen.width, {}};
    std::memcpy(out.font, pen.fontName, sizeof(out.font));
    out.font[sizeof(out.font) - 1] = '\0';
    return out;
}

// strncpy writes no terminator when the name is too long, hence the explicit one.
void SetFont(CTextPen& pen, const char* font) {
    std::strncpy(pen.fontName, font, sizeof(pen.fontName) - 1);
    pen.fontName[sizeof(pen.fontName) - 1] = '\0';
}

// An empty text gives no lines, and a line break at the very end adds none, while an empty line in
// the middle is kept and takes up its row when drawn.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line, '\n')) {
        lines.push_back(line);
    }
    return lines;
}

// A number the reader's integer conversion takes without throwing (a fraction is cut).
bool FitsInt(const Json::Value& value) {
    return value.isNumeric() && value.asDouble() >= -2147483648.0 && value.asDouble() < 2147483648.0;
}
bool FitsUnsigned(const Json::Value& value) {
    return value.isNumeric() && value.asDouble() >= 0.0 && value.asDouble() < 4294967296.0;
}

// The colour is packed with red in the top byte and alpha in the lowest: 0xFF800040 gives red 255,
// green 128, blue 0 and alpha 64. The font name stays at the pen's default.
CTextPen RecordPen(const StreamTextRecord& record) {
    CTextPen pen;
    pen.red = static_cast<float>((record.color >> 24) & 0xFF);
    pen.green = static_cast<float>((record.color >> 16) & 0xFF);
    pen.blue = static_cast<float>((record.color >> 8) & 0xFF);
    pen.alpha = static_cast<float>(record.color & 0xFF);
    pen.width = record.size;
    return pen;
}

}  // namespace

COSDPlus::COSDPlus(const ComponentContext* context, int nodeIndex) : nodeIndex_(nodeIndex) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    // Kept as a member because the destructor passes the same object to DisconnectSignal, and does
    // so only if this connection succeeded.
    pictureHandler_ = Foundation::Any(
        fastdelegate::FastDelegate4<int, const char*, int, int>(this, &COSDPlus::OnCatchOnePicture));
    pictureConnected_ =
        !context_.ConnectSignal.empty() && context_.ConnectSignal("CatchOnePicture", &pictureHandler_);
}

COSDPlus::~COSDPlus() {
    if (pictureConnected_ && !context_.DisconnectSignal.empty()) {
        context_.DisconnectSignal("CatchOnePicture", &pictureHandler_);
    }
    // The player may still hold delegates to this object, so they have to be withdrawn before it
    // is gone.
    Enable(false);
}

int COSDPlus::ActivePlayer() {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex_) : 0;
}

// The player is looked up at each call, so on and off act on whichever player is active in the
// window at that time. The delegates are built anew as well and match the connected ones by object
// and method. Missing hooks are skipped, and the result is true in either case.
bool COSDPlus::Enable(bool on) {
    const int player = ActivePlayer();
    if (!players_) {
        return true;
    }
    const Partsdeck::IPlayerMgrSet::StatusHandler status(this, &COSDPlus::OnPlayerStatus);
    const Partsdeck::IPlayerMgrSet::DrawHandler draw(this, &COSDPlus::OnDraw);
    const Partsdeck::IPlayerMgrSet::DecodedFrameHandler data(this, &COSDPlus::OnAnalysisData);
    if (on) {
        if (!players_->ConnectPlayerStatus.empty()) {
            players_->ConnectPlayerStatus(player, status);
        }
        if (!players_->ConnectDraw.empty()) {
            players_->ConnectDraw(player, draw, nullptr);
        }
        if (!players_->ConnectDecodedFrame.empty()) {
            players_->ConnectDecodedFrame(player, data);
        }
    } else {
        if (!players_->DisconnectPlayerStatus.empty()) {
            players_->DisconnectPlayerStatus(player, status);
        }
        if (!players_->DisconnectDraw.empty()) {
            players_->DisconnectDraw(player, draw);
        }
        if (!players_->DisconnectDecodedFrame.empty()) {
            players_->DisconnectDecodedFrame(player, data);
        }
    }
    return true;
}

// Null both when the ring gives no entry and when the entry is the empty one that withdrew the
// block.
std::shared_ptr<const OSDTextBlock> COSDPlus::LatestBlock() {
    BlockValue value;
    return blocks_.Take(value) ? value : nullptr;
}

std::shared_ptr<const StreamText> COSDPlus::LatestText() {
    TextValue value;
    return records_.Take(value) ? value : nullptr;
}

// For a record packet, extra must point to a whole StreamTextRecord, and data holds length bytes
// of text that need no terminator. The memcpy reads the record whatever its alignment. The object
// is filled before the Put, since a draw may take it right after. Other packets are ignored and
// still return true.
bool COSDPlus::OnAnalysisData(int, char* data, long type, long length, long, void* extra) {
    if (type == kJsonData && data != nullptr) {
        ParseEvent(data, length);
    } else if (type == kRecordData && length > 0 && extra != nullptr && data != nullptr) {
        auto text = std::make_shared<StreamText>();
        std::memcpy(&text->record, extra, sizeof(StreamTextRecord));
        text->text.assign(data, static_cast<size_t>(length));
        records_.Put(text);
    }
    return true;
}

// Looks only at the first entry of "Event", and only if its code is kBlockCode. A null or absent
// "Data" withdraws the block and a complete one replaces it; a body that lacks a needed part
// returns early, so the block shown before stays.
void COSDPlus::ParseEvent(const char* data, long length) {
    if (length <= 0) {
        return;  // a packet without a length has no text to read
    }
    // strnlen stops at a terminator or at length, whichever comes first, so a packet without a
    // terminator is not read past its end and zero padding does not reach the parser.
    const std::string text(data, strnlen(data, static_cast<size_t>(length)));
    Json::Value root;
    if (!Foundation::ParseJson(text, root) || !root.isObject() || !root["Event"].isArray() ||
        root["Event"].empty()) {
        return;
    }
    const Json::Value& event = root["Event"][0];
    if (!event.isObject() || !event["Code"].isString() || event["Code"].asString() != kBlockCode) {
        return;
    }
    const Json::Value& body = event["Data"];
    if (body.isNull()) {
        blocks_.Put(nullptr);  // the block disappears from the next frame on
        return;
    }
    if (!body.isObject() || !body.isMember("Description") || !body.isMember("Rect") || !body.isMember("TextAlign")) {
        return;
    }
    const Json::Value& lines = body["Description"];
    const Json::Value& rect = body["Rect"];
    if (!lines.isArray() || lines.empty() || !rect.isArray() || rect.size() < 4 ||
        !FitsInt(body["TextAlign"])) {
        return;
    }
    auto block = std::make_shared<OSDTextBlock>();
    block->rect = wpRect{rect[0].asFloat(), rect[1].asFloat(), rect[2].asFloat(), rect[3].asFloat()};
    block->alignment = body["TextAlign"].asInt();
    for (const Json::Value& item : lines) {
        OSDTextLine line;
        const Json::Value& color = item["FontColor"];
        // Without four colour values the line keeps the pen's default colour.
        if (color.isArray() && color.size() >= 4) {
            line.pen.red = color[0].asFloat();
            line.pen.green = color[1].asFloat();
            line.pen.blue = color[2].asFloat();
            line.pen.alpha = color[3].asFloat();
        }
        const Json::Value& size = item["FontSize"];
        // A missing, negative or too large size becomes 0. The size of the first line counts most,
        // since drawing uses it for the whole block.
        line.pen.width = FitsUnsigned(size) ? static_cast<float>(size.asUInt()) : 0.0f;
        line.text = item["Text"].isString() ? item["Text"].asString() : "";
        block->lines.push_back(line);
    }
    blocks_.Put(block);
}

bool COSDPlus::OnDraw(int nodeIndex, long, HDC dc) {
    if (nodeIndex != nodeIndex_) {
        return false;
    }
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(nodeIndex_, dc) : nullptr;
    if (render == nullptr) {
        return true;
    }
    const wpRect client = Partsdeck::WindowViewRects::DrawRect(display_.get(), nodeIndex_);
    TextValue text;
    // Stream text is drawn first, so the block covers it where the two overlap. The pointer is
    // tested as well as the result of Take, because the ring may hold an empty entry that withdrew
    // the text.
    if (records_.Take(text) && text) {
        DrawStreamText(*render, dc, client, *text);
    }
    BlockValue block;
    if (blocks_.Take(block) && block) {
        DrawBlock(*render, dc, client, *block);
    }
    return true;
}

void COSDPlus::DrawStreamText(Panekit::IWindowRender& render, HDC dc, const wpRect& client, const StreamText& text) {
    const float width = client.right - client.left;
    const float height = client.bottom - client.top;
    CTextPen pen = RecordPen(text.record);
    float spacing = 30;
    // Below a width of 1000 the size and spacing shrink with the window, above it they stay as
    // given: at width 500 a size of 40 becomes 20 and the spacing 15.
    if (width < 1000) {
        pen.width = width * text.record.size / 1000;
        spacing = std::trunc(width * 30 / 1000);
    }
    const std::vector<std::string> lines = SplitLines(text.text);
    if (lines.empty()) {
        return;
    }
    float x = width * text.record.x / kGrid;
    float y = height * text.record.y / kGrid;
    const Panekit::wpPen drawPen = PenOf(pen);
    float widest = 0;
    float lineHeight = 0;
    for (const std::string& line : lines) {
        float w = 0;
        float h = 0;
        render.MeasureText(dc, &client, &drawPen, line.c_str(), &w, &h);
        widest = std::max(widest, std::trunc(w));
        lineHeight = std::trunc(h);
        if (x + w > width) {
            x = std::trunc(width - w);
        }
    }
    const float count = static_cast<float>(lines.size());
    if (y + count * lineHeight > height) {
        y = std::trunc(height - count * lineHeight);
    }
    const int alignment = text.record.alignment != 0 ? 2 : 0;
    for (const std::string& line : lines) {
        // Added before the draw, so the first line starts one spacing below y.
        y += spacing;
        render.DrawTextInBox(dc, &client, Panekit::wpPoint{x, y}, Panekit::wpPoint{x + widest, y + spacing},
                             &drawPen, line.c_str(), alignment, 0, 0);
    }
}

// Only the left and top of the block's rectangle place it; the boxes get their size from the
// measured text. Lines keep their own colours but share the first line's size, which shrinks below
// a width of 1333: size 20 at width 800 becomes about 12.
void COSDPlus::DrawBlock(Panekit::IWindowRender& render, HDC dc, const wpRect& client, const OSDTextBlock& block) {
    if (block.lines.empty()) {
        return;
    }
    const float width = client.right - client.left;
    const float height = client.bottom - client.top;
    const float first = block.lines.front().pen.width;
    const float size = width < 1333 ? first * width / 1333 : first;
    std::vector<Panekit::wpPen> pens;
    float widest = 0;
    float lineHeight = 0;
    for (const OSDTextLine& line : block.lines) {
        CTextPen pen = line.pen;
        SetFont(pen, "SimSun");
        pen.width = size;
        pens.push_back(PenOf(pen));
        float w = 0;
        float h = 0;
        // The address of pens.back() serves this call alone, as the next push_back may move the
        // pens. Drawing waits until the vector is complete.
        render.MeasureText(dc, &client, &pens.back(), line.text.c_str(), &w, &h);
        widest = std::max(widest, std::trunc(w));
        lineHeight = std::trunc(h);
    }
    float x = width * block.rect.left / kGrid;
    float y = height * block.rect.top / kGrid;
    const float count = static_cast<float>(block.lines.size());
    // Moves a block that would pass the right edge back inside: at width 800, a block 300 wide at
    // x 600 goes to 500. One wider than the window is held at 0, so that its beginning stays in
    // view.
    if (x + widest > width) {
        x = std::max(0.0f, width - widest);
    }
    if (y + count * lineHeight > height) {
        y = std::max(0.0f, height - count * lineHeight);
    }
    const int alignment = block.alignment != 0 ? 2 : 0;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const float top = y + static_cast<float>(i) * lineHeight;
        render.DrawTextInBox(dc, &client, Panekit::wpPoint{x, top}, Panekit::wpPoint{x + widest, top + lineHeight},
                             &pens[i], block.lines[i].text.c_str(), alignment, 0, 0);
    }
}

// Closing the player withdraws only the stream text; the block stays until an event replaces or
// withdraws it.
bool COSDPlus::OnPlayerStatus(int nodeIndex, int, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                              Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (nodeIndex == nodeIndex_ && status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        // An empty value, not a reset of the ring: a draw may be reading the newest entry.
        records_.Put(nullptr);
    }
    return true;
}

// The key is compared with the play channel of this window's active player, so pictures of other
// channels are left alone. The results of Take can be ignored, because DrawOnPicture accepts null
// for either text.
void COSDPlus::OnCatchOnePicture(int key, const char* path, int width, int height) {
    const int player = ActivePlayer();
    if (path == nullptr || !players_ || players_->GetPlayChannel.empty() || key != players_->GetPlayChannel(player)) {
        return;
    }
    TextValue text;
    records_.Take(text);
    BlockValue block;
    blocks_.Take(block);
    DrawOnPicture(path, width, height, text, block);
}

// Lays the text out in the window's size, not the picture's, so positions are worked out as for
// the window; the picture's own width and height go only to SaveToFile. With neither text present,
// or without a renderer, it returns before anything is saved.
void COSDPlus::DrawOnPicture(const char* path, int width, int height, const TextValue& text,
                             const BlockValue& block) {
    if (!text && !block) {
        return;
    }
    // There is no paint in progress here, so the renderer is asked for without a device context.
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(nodeIndex_, nullptr) : nullptr;
    // A renderer can only have come from display_, so display_ is set once the first test has
    // passed.
    if (render == nullptr || display_->GetWindowDisplayRect.empty()) {
        return;
    }
    const wpRect rect = display_->GetWindowDisplayRect(nodeIndex_);
    const int w = static_cast<int>(rect.right - rect.left);
    const int h = static_cast<int>(rect.bottom - rect.top);
    std::shared_ptr<Panekit::IVirtualImage> image;
    if (!render->CreateVirtualImage(&image, w, h) || !image) {
        return;
    }
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    if (text) {
        CTextPen pen = RecordPen(text->record);
        float spacing = 30;
        if (fw < 1000) {
            pen.width = fw * text->record.size / 1000;
            spacing = std::trunc(fw * 30 / 1000);
        }
        const std::vector<std::string> lines = SplitLines(text->text);
        const Panekit::wpPen drawPen = PenOf(pen);
        float x = fw * text->record.x / kGrid;
        float y = fh * text->record.y / kGrid;
        float lineHeight = 0;
        // Measuring is a pass of its own, because x and y are settled only after the last line has
        // been seen.
        for (const std::string& line : lines) {
            float lw = 0;
            float lh = 0;
            image->MeasureText(&drawPen, line.c_str(), &lw, &lh);
            lineHeight = std::trunc(lh);
            if (x + lw > fw) {
                x = std::trunc(fw - lw);
            }
        }
        const float count = static_cast<float>(lines.size());
        if (y + count * lineHeight > fh) {
            y = std::trunc(fh - count * lineHeight);
        }
        for (const std::string& line : lines) {
            // As in DrawStreamText, the first line starts one spacing below y.
            y += spacing;
            image->DrawText(Panekit::wpPoint{x, y}, &drawPen, line.c_str(), 0);
        }
    }
    // The loop below takes its size from front(), which needs at least one line.
    if (block && !block->lines.empty()) {
        std::vector<Panekit::wpPen> pens;
        float widest = 0;
        float lineHeight = 0;
        for (const OSDTextLine& line : block->lines) {
            CTextPen pen = line.pen;
            SetFont(pen, "SimSun");
            // The first line's size goes to all lines as it stands, without scaling by the width.
            pen.width = block->lines.front().pen.width;
            pens.push_back(PenOf(pen));
            float lw = 0;
            float lh = 0;
            image->MeasureText(&pens.back(), line.text.c_str(), &lw, &lh);
            widest = std::max(widest, std::trunc(lw));
            lineHeight = std::trunc(lh);
        }
        float x = fw * block->rect.left / kGrid;
        float y = fh * block->rect.top / kGrid;
        const float count = static_cast<float>(block->lines.size());
        if (x + widest > fw) {
            x = std::max(0.0f, fw - widest);
        }
        // At height 600, three lines of 30 at y 550 would end at 640 and move up to 510; a block
        // taller than the window starts at 0.
        if (y + count * lineHeight > fh) {
            y = std::max(0.0f, fh - count * lineHeight);
        }
        for (size_t i = 0; i < block->lines.size(); ++i) {
            image->DrawText(Panekit::wpPoint{x, y + static_cast<float>(i) * lineHeight}, &pens[i],
                            block->lines[i].text.c_str(), 0);
        }
    }
    // Saved once, after both texts are on the same image.
    image->SaveToFile(path, width, height);
}

}  // namespace Avcore
