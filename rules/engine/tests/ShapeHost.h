#pragma once
// What a shape needs around it in the tests: an engine as its text source (each hint text is its
// source text), a window of 400 x 300 and a recording drawing context.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeBase.h"
#include "rules/engine/OutputRecord.h"
#include "rules/engine/tests/EngineFakes.h"

namespace EngineTest {

inline const char* SourceTextAsTranslation(const char* key, intptr_t) {
    return key;
}

class ShapeHost {
  public:
    ShapeHost() : engine_(Ruledraw::CRuledraw::Create(&window_)) {
        engine_->SetTranslateCallback(SourceTextAsTranslation, 1);
    }
    ~ShapeHost() { delete engine_; }
    ShapeHost(const ShapeHost&) = delete;
    ShapeHost& operator=(const ShapeHost&) = delete;

    Ruledraw::CRuledraw* Engine() { return engine_; }
    FakeVideoWindow& Window() { return window_; }

    // Binds the engine to the window with an output that keeps every output text as (name, text).
    void CaptureOutput() {
        const ::OutputDelegate output = ::OutputDelegate::Bind<&ShapeHost::Receive>(this);
        engine_->Init(&window_, &output);
    }
    const std::vector<std::pair<std::string, std::string>>& Texts() const { return texts_; }
    // Runs after each output text has been kept.
    void OnText(std::function<void()> hook) { onText_ = std::move(hook); }

    // A shape ready to be drawn: visible, in a 400 x 300 video area, in the given state.
    template <typename Shape>
    static Shape& Prepare(Shape& shape, int32_t state) {
        shape.SetVisible(true);
        shape.SetWindow(0, 0, 400, 300);
        shape.SetState(state);
        return shape;
    }

    // The calls of one drawn frame.
    static std::vector<DrawCall> DrawOnce(Ruledraw::CShapeBase& shape) {
        RecordingDrawContext context;
        shape.Draw(&context);
        return context.calls;
    }

  private:
    bool Receive(int type, const void* record, int) {
        if (type == Ruledraw::kOutputText) {
            const auto* text = static_cast<const Ruledraw::OutputTextRecord*>(record);
            texts_.emplace_back(std::string(text->name, strnlen(text->name, sizeof(text->name))),
                                std::string(text->text, strnlen(text->text, sizeof(text->text))));
            if (onText_) {
                onText_();
            }
        }
        return true;
    }

    std::vector<std::pair<std::string, std::string>> texts_;
    std::function<void()> onText_;
    FakeVideoWindow window_;
    Ruledraw::CRuledraw* engine_;
};

inline std::vector<DrawCall> CallsOf(const std::vector<DrawCall>& calls, const std::string& op) {
    std::vector<DrawCall> matching;
    for (const DrawCall& call : calls) {
        if (call.op == op) {
            matching.push_back(call);
        }
    }
    return matching;
}

}  // namespace EngineTest
