/*
 * Plays the program around the rule setup component, answering its display, player and translation
 * calls from values a test sets and recording what it sends out. The constructor fills the context
 * and binds the fake sets; `Create` then builds the component, which gets its engine through
 * `Resolve`. Window events, player states and frames go in through the handlers registered with
 * the host. On a frame the engine runs the test's script against the drawing context, and the
 * resulting render calls end up as `RenderCall` records. The engine pointer and the current host
 * are static, so only one host should live at a time.
 */
#include "rules/setup/tests/RulesetupHost.h"

#include <algorithm>
#include <sstream>

#include "framework/tests/HostTestKit.h"

namespace RulesetupTesting {

// Only a view of the engine: the component that created it decides when to release it, and the
// host's destructor deletes it if that never happened.
RecordingEngine* RulesetupHost::engine = nullptr;

namespace {

// Lets the release function below, which is handed out as a bare pointer and has no object of its
// own, reach the host's counter.
RulesetupHost* g_host = nullptr;

IRuledrawInterface* CreateRecordingEngine(IVideoWindow*) {
    RulesetupHost::engine = new RecordingEngine();
    return RulesetupHost::engine;
}

void ReleaseRecordingEngine(IRuledrawInterface* engine) {
    if (g_host != nullptr) {
        ++g_host->releasedEngines;
    }
    // Cleared only when it is the current engine that goes, so releasing an older one leaves the
    // pointer to a newer one alone. The comparison has to come before the delete.
    if (engine == RulesetupHost::engine) {
        RulesetupHost::engine = nullptr;
    }
    delete engine;
}

// Streaming a null `char*` is undefined, so a null argument is logged as a visible word instead.
std::string Text(const char* text) {
    return text == nullptr ? "(null)" : text;
}

void Append(std::ostringstream& out, const char* value) { out << Text(value); }
void Append(std::ostringstream& out, int value) { out << value; }

// Copies the clip rectangle, so the record stays valid after the frame; `clip` must not be null.
// `op` is the number the tests tell the drawing calls apart by, and fields not set here keep their
// defaults.
RenderCall Shape(int op, const wpRect* clip, Panekit::wpPoint a, Panekit::wpPoint b, int style, float width,
                 Panekit::wpColor colour) {
    RenderCall call;
    call.op = op;
    call.clip = *clip;
    call.a = a;
    call.b = b;
    call.style = style;
    call.width = width;
    call.colour = colour;
    return call;
}

}  // namespace

// ---- RecordingRender ----

void RecordingRender::Add(RenderCall call) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(std::move(call));
}

// Swaps with an empty vector under the lock, so taking also clears: a second call returns only
// what was drawn in between.
std::vector<RenderCall> RecordingRender::Take() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<RenderCall> calls;
    calls.swap(calls_);
    return calls;
}

void RecordingRender::DrawRectangle(HDC, const wpRect* clip, Panekit::wpPoint a, Panekit::wpPoint b, int style,
                                    float width, Panekit::wpColor colour) {
    Add(Shape(2, clip, a, b, style, width, colour));
}

void RecordingRender::DrawLine(HDC, const wpRect* clip, Panekit::wpPoint a, Panekit::wpPoint b, int style,
                               float width, Panekit::wpColor colour) {
    Add(Shape(3, clip, a, b, style, width, colour));
}

void RecordingRender::FillRectangle(HDC, const wpRect* clip, Panekit::wpPoint a, Panekit::wpPoint b,
                                    Panekit::wpColor colour) {
    // A fill has neither style nor line width. The -1 keeps it distinct from an outline of style
    // 0.
    Add(Shape(7, clip, a, b, -1, 0, colour));
}

// `RenderCall` has one set of fields for every kind of call, so the alignment is kept in `style`
// and the reserved number in `size`. Pen and text are copied.
void RecordingRender::DrawTextInBox(HDC, const wpRect* clip, Panekit::wpPoint a, Panekit::wpPoint b,
                                    const Panekit::wpPen* pen, const char* text, int alignment, int reserved,
                                    int flag) {
    RenderCall call = Shape(9, clip, a, b, alignment, 0, Panekit::wpColor{});
    call.pen = *pen;
    call.text = text;
    call.size = reserved;
    call.flag = flag;
    Add(call);
}

// No clip rectangle comes with this call, so the record's `clip` keeps its default; the angle goes
// into `style`.
void RecordingRender::DrawTextAt(HDC, Panekit::wpPoint at, const Panekit::wpPen* pen, const char* text, int angle,
                                 int flag) {
    RenderCall call;
    call.op = 10;
    call.a = at;
    call.pen = *pen;
    call.text = text;
    call.style = angle;
    call.flag = flag;
    Add(call);
}

void RecordingRender::DrawPolygonLabel(HDC, int style, const char* text, const Panekit::wpPoint* points, int count,
                                       int size, float red, float green, float blue, float alpha, int textFlag,
                                       int drawLine) {
    RenderCall call;
    call.op = 16;
    call.style = style;
    call.text = text;
    // Copies the points, because the caller's array need not outlive the call. `points` must hold
    // `count` entries.
    call.points.assign(points, points + count);
    call.size = size;
    call.colour = Panekit::wpColor{red, green, blue, alpha};
    call.flag = textFlag;
    call.last = drawLine;
    Add(call);
}

// ---- RecordingEngine ----

template <class... T>
void RecordingEngine::Log(const char* name, T... values) {
    std::ostringstream out;
    out << name << "(";
    // Empty before the first value and ", " after it. The fold runs left to right, so AddShape
    // with 1, a, b, 2, 3 is logged as "AddShape(1, a, b, 2, 3)". With no values the fold vanishes,
    // "Init" becomes "Init()" and the separator goes unused.
    [[maybe_unused]] const char* separator = "";
    ((out << separator, Append(out, values), separator = ", "), ...);
    out << ")";
    // Taken only once the text is finished, so the lock covers just the append.
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(out.str());
}

std::vector<std::string> RecordingEngine::TakeCalls() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> calls;
    calls.swap(calls_);
    return calls;
}

void RecordingEngine::Init(IVideoWindow* videoWindow, const OutputDelegate* out) {
    window = videoWindow;
    output = *out;
    // Both handlers are locals of this method, so the addresses given to the window are good only
    // during the add calls.
    CEventHandler<int, const _VIDEOLAYER_EVENT_PARAM&> pointer(this, &RecordingEngine::OnPointer);
    window->AddMouseHandler(&pointer);
    CEventHandler<int, CDrawContext*> draw(this, &RecordingEngine::OnDraw);
    window->AddDrawHandler(&draw);
    Log("Init");
}

void RecordingEngine::SetLineProperty(const char* name, int style, int colour, int width, const char* lane) {
    Log("SetLineProperty", name, style, colour, width, lane);
}

bool RecordingEngine::AddShape(int type, const char* a, const char* b, int c, int d) {
    Log("AddShape", type, a, b, c, d);
    // The result is whatever the test has put in `answer`; the arguments have no say in it.
    return answer;
}

void RecordingEngine::SetTranslateCallback(TranslateCallback callback, intptr_t user) {
    // Kept with its user value so that a test can call back the way an engine would.
    translate = callback;
    translateUser = user;
    Log("SetTranslateCallback");
}

void RecordingEngine::OnPointer(int, const _VIDEOLAYER_EVENT_PARAM& event) {
    // Stores a copy, so a test can look at the event after the call has returned.
    pointerEvents.push_back(event);
}

void RecordingEngine::OnDraw(int windowId, CDrawContext* context) {
    // Noted before the script and regardless of it, so a frame counts even when no script is set
    // or the script draws nothing.
    drawnWindows.push_back(windowId);
    if (drawScript) {
        drawScript(context);
    }
}

// ---- RulesetupHost ----

RulesetupHost::RulesetupHost(bool withEngine)
    : registries(Foundation::CPageCallDispatcher::TextSink(this, &RulesetupHost::OnReply)), withEngine(withEngine) {
    g_host = this;
    registries.FillContext(context, &HostTesting::ProgramModules());
    // Bound after `FillContext`, so that nothing it fills in can replace these three: function
    // lookup, replies to the page and listener calls all have to end at this host.
    context.ResolveFunction.bind(this, &RulesetupHost::Resolve);
    context.SendPageText.bind(this, &RulesetupHost::OnReply);
    context.InvokePageListener.bind(this, &RulesetupHost::OnListener);
    hostSignals.RegisterIn(registries.Signals());
    registries.Signals().RegisterSignal("ModeChangedSignal", &modeSignal);
    registries.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &regionSignal);

    // Tests keep this pointer to clear single functions and see how the component does without
    // them. The same goes for the player set below.
    display = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries);
    display->GetSelectedWindowId.bind(this, &RulesetupHost::Selected);
    display->RegisterWinEventHandler.bind(this, &RulesetupHost::Register);
    display->UnregisterWinEventHandler.bind(this, &RulesetupHost::Unregister);
    display->GetWindowDisplayRect.bind(this, &RulesetupHost::ScreenRect);
    display->GetWindowCellRect.bind(this, &RulesetupHost::CellRect);
    display->GetWindowRenderer.bind(this, &RulesetupHost::Renderer);
    display->SetWindowViewState.bind(this, &RulesetupHost::ViewState);
    display->EnterFullScreen.bind(this, &RulesetupHost::Enter);
    display->ExitFullScreen.bind(this, &RulesetupHost::Exit);

    players = HostTesting::RegisterEmptySet<Partsdeck::IPlayerMgrSet>(registries);
    players->GetActivePlayer.bind(this, &RulesetupHost::ActivePlayer);
    players->GetPictureSize.bind(this, &RulesetupHost::PictureSize);
    players->ConnectAllPlayerStatus.bind(this, &RulesetupHost::ConnectAll);
    players->ConnectDraw.bind(this, &RulesetupHost::ConnectDraw);
    players->DisconnectDraw.bind(this, &RulesetupHost::DisconnectDraw);

    texts = HostTesting::RegisterEmptySet<Partsdeck::ITranslationTableSet>(registries);
    texts->Translate.bind(this, &RulesetupHost::TranslateText);
}

RulesetupHost::~RulesetupHost() {
    // The component goes first, while the fake sets, the engine pointer and `g_host` still work,
    // because its teardown may release the engine or remove handlers through them.
    owned_.reset();
    if (engine != nullptr) {
        delete engine;  // a component that never released it
        engine = nullptr;
    }
    g_host = nullptr;
}

// The host owns the component and `component` merely borrows it. Calling this again builds the new
// one before the old one is destroyed. Pass false to act on a component that has not yet been told
// it is loaded.
Rulesetup::CRulesetup& RulesetupHost::Create(bool loaded) {
    owned_ = std::make_shared<Rulesetup::CRulesetup>(&context);
    component = owned_.get();
    if (loaded) {
        Loaded();
    }
    return *component;
}

// The functions go out as `void*`, so the compiler cannot check them: their signatures must match
// what the caller casts them to. Any other name, or a host made without an engine, gets null.
void* RulesetupHost::Resolve(const char* module, const char* function) {
    if (!withEngine || std::string(module) != "Ruledraw") {
        return nullptr;
    }
    if (std::string(function) == "CreateRuledraw") {
        return reinterpret_cast<void*>(&CreateRecordingEngine);
    }
    if (std::string(function) == "ReleaseRuledraw") {
        return reinterpret_cast<void*>(&ReleaseRecordingEngine);
    }
    return nullptr;
}

void RulesetupHost::OnReply(const char* text) {
    replies_.Add(text);
}

Json::Value RulesetupHost::Call(const std::string& method, const Json::Value& params) {
    // Shared by all hosts in the process and raised before each call, so the first request is 1
    // and every reply can be found by its own number.
    static int id = 0;
    HostTesting::DispatchCall(registries, ++id, method, params);
    return replies_.Reply(id);
}

void RulesetupHost::OnListener(const char* name, PageListenerArg* args, int count) {
    ListenerCall call;
    call.name = name;
    for (int i = 0; i < count; ++i) {
        call.tags.push_back(args[i].type);
        call.numbers.push_back(args[i].value);
        // For these two tags the number is the address of a text. It is read during the call and
        // copied; a zero address gives an empty string. Other tags also add an empty string, so
        // tags, numbers and texts keep the same index.
        const bool text = args[i].type == 12 || args[i].type == 13;
        const char* value = text ? reinterpret_cast<const char*>(static_cast<intptr_t>(args[i].value)) : nullptr;
        call.texts.push_back(value != nullptr ? value : "");
    }
    std::lock_guard<std::mutex> guard(listenLock_);
    listened_.push_back(std::move(call));
}

std::vector<ListenerCall> RulesetupHost::Listened() {
    std::lock_guard<std::mutex> guard(listenLock_);
    // Returns a copy and keeps the list, unlike the recorders' take methods, so repeated calls see
    // earlier entries again.
    return listened_;
}

void RulesetupHost::ReportStatus(int windowId, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status) {
    for (auto& handler : statusHandlers_) {
        handler(windowId, player, status, Partsdeck::IPlayerMgrSet::SubStateNone);
    }
}

// Does not look for duplicates: a handler registered twice gets each event twice and has to be
// removed twice.
bool RulesetupHost::Register(int key, Foundation::IWinEventHandler* handler) {
    windows_[key].push_back(handler);
    return true;
}

// Removes the first match only and answers true even when there was none.
bool RulesetupHost::Unregister(int key, Foundation::IWinEventHandler* handler) {
    auto& list = windows_[key];
    const auto found = std::find(list.begin(), list.end(), handler);
    if (found != list.end()) {
        list.erase(found);
    }
    return true;
}

size_t RulesetupHost::WindowHandlers(int windowId) {
    return windows_[windowId].size();
}

bool RulesetupHost::Event(int windowId, int kind, int x, int y) {
    WinEventArgs event{};
    event.kind = kind;
    event.windowKey = windowId;
    event.x = x;
    event.y = y;
    bool taken = false;
    // Walks a copy of the list, so a handler may register or unregister during the event without
    // upsetting the loop. One removed on the way still gets this event.
    for (Foundation::IWinEventHandler* handler : std::vector<Foundation::IWinEventHandler*>(windows_[windowId])) {
        int bid = 0;
        int rank = 0;
        switch (kind) {
            // `|=` always makes the call, so a handler that takes the event does not hide it from
            // the next. The result is true if at least one took it; `bid` and `rank` are reset for
            // each handler and not evaluated.
            case 5: taken |= handler->AcceptLButtonDown(0, &event, &bid, &rank); break;
            case 6: taken |= handler->AcceptLButtonUp(0, &event, &bid, &rank); break;
            case 7: taken |= handler->AcceptLButtonDblClk(0, &event, &bid, &rank); break;
            case 8: taken |= handler->AcceptRButtonDown(0, &event, &bid, &rank); break;
            case 9: taken |= handler->AcceptRButtonUp(0, &event, &bid, &rank); break;
            case 10: taken |= handler->AcceptMouseMove(0, &event, &bid, &rank); break;
            case 11: taken |= handler->AcceptKind11(0, &event, &bid, &rank); break;
            case 12: taken |= handler->AcceptMouseWheel(0, &event, &bid, &rank); break;
            case 14: taken |= handler->AcceptKind14(0, &event, &bid, &rank); break;
            default: break;
        }
    }
    return taken;
}

bool RulesetupHost::ViewState(int windowId, int value) {
    viewStateCalls.emplace_back(windowId, value);
    // Answers what the test has preset for the window, whatever value was passed in.
    return viewStates[windowId];
}

int RulesetupHost::PictureSize(int, int* width, int* height) {
    // The outputs are written only with a nonzero answer, so a test can tell an untouched size by
    // its start value.
    if (pictureAnswer != 0) {
        *width = pictureWidth;
        *height = pictureHeight;
    }
    return pictureAnswer;
}

bool RulesetupHost::ConnectAll(Partsdeck::IPlayerMgrSet::StatusHandler handler) {
    statusHandlers_.push_back(handler);
    return true;
}

bool RulesetupHost::ConnectDraw(int player, DrawHandler handler, Foundation::ISignal::IDestructor* owner) {
    std::lock_guard<std::mutex> guard(drawLock_);
    draws_[player].push_back(handler);
    // The host takes ownership of `owner` and drops it at once. The connection does not hang on it
    // and lasts until `DisconnectDraw`.
    delete owner;
    return true;
}

bool RulesetupHost::DisconnectDraw(int player, DrawHandler handler) {
    std::lock_guard<std::mutex> guard(drawLock_);
    auto& list = draws_[player];
    // Found by equality, so the component must pass a delegate equal to the one it connected;
    // otherwise the list stays as it is.
    const auto found = std::find(list.begin(), list.end(), handler);
    if (found != list.end()) {
        list.erase(found);
    }
    return true;
}

size_t RulesetupHost::DrawHandlers(int player) {
    std::lock_guard<std::mutex> guard(drawLock_);
    return draws_[player].size();
}

void RulesetupHost::DrawFrame(int player, HDC dc) {
    std::vector<DrawHandler> handlers;
    {
        std::lock_guard<std::mutex> guard(drawLock_);
        // Copied under the lock and called without it: a handler that connects or disconnects
        // during the frame takes `drawLock_` itself, and the mutex cannot be locked twice by one
        // thread.
        handlers = draws_[player];
    }
    // Looks up the window from the player. If several windows play it, the last one visited wins;
    // if none does, the frame counts as window 0's.
    int windowId = 0;
    for (const auto& [window, active] : activePlayers) {
        if (active == player) {
            windowId = window;
        }
    }
    for (auto& handler : handlers) {
        handler(windowId, 7, dc);
    }
}

const char* RulesetupHost::TranslateText(const char* key) {
    // Held in a member so that the returned pointer stays valid until the next translation. "Line"
    // gives "T:Line" and null gives "T:", so a test can see which texts went through here.
    translated_ = std::string("T:") + (key != nullptr ? key : "");
    return translated_.c_str();
}

}  // namespace RulesetupTesting
