/*
 * Gives tests of single shapes a fixture in which a shape is made and set up in one call, worked
 * with mouse strokes and checked by its points or by what it draws. Make gets the shape from the
 * base fixture's factory and keeps it in shapes_. Strokes go through the display double to the
 * window's handlers, while DrawOnce fires the player's draw signal and hands back what was
 * recorded. The base SetUp has to run before the window is added, and the shapes are detached
 * before the base TearDown empties the registries.
 */
#pragma once
// A window of 960 x 540 pixels with one player, the shapes of a test made by type name, and the
// mouse strokes and draw passes the line tests use.
#include <string>
#include <vector>

#include "rules/shapes/CRulepen.h"
#include "rules/shapes/tests/RulepenHost.h"

namespace RulepenTesting {

class LineShapeHost : public RulepenHost {
  protected:
    static constexpr int kNode = 0;
    static constexpr int kPlayer = 8;
    static constexpr int kPress = 5;
    static constexpr int kRelease = 6;
    static constexpr int kRightPress = 8;
    static constexpr int kMove = 10;

    void SetUp() override {
        RulepenHost::SetUp();
        AddWindow(kNode, kPlayer, wpRect{0, 0, 960, 540});
    }
    void TearDown() override {
        for (Rulepen::CRulepen* shape : shapes_) {
            shape->Detach();
        }
        RulepenHost::TearDown();
    }

    template <class Shape>
    Shape& Make(const char* type, const char* marked, const char* data, const char* param = "",
                const char* eventName = "Rule") {
        // Shape must be the class registered under type, because the cast checks nothing.
        auto* shape = static_cast<Shape*>(Create(type, kNode, kPlayer));
        // Kept before Init runs, so TearDown also detaches a shape whose Init fails.
        shapes_.push_back(shape);
        shape->SetShapeID(7);
        shape->SetEventName(eventName);
        shape->SetTipSink(Rulepen::CRulepen::TipSink(this, &LineShapeHost::OnTip));
        // ID, event name and tip sink are set first so that Init already finds them. The answer
        // kept is that of the last shape made.
        initAnswer_ = shape->Init(marked, data, param);
        return *shape;
    }
    void Click(int x, int y) {
        display_.Send(kNode, kPress, x, y);
        display_.Send(kNode, kRelease, x, y);
    }
    void Drag(int fromX, int fromY, int toX, int toY) {
        display_.Send(kNode, kPress, fromX, fromY);
        display_.Send(kNode, kMove, toX, toY);
        display_.Send(kNode, kRelease, toX, toY);
    }
    void RightPress() { display_.Send(kNode, kRightPress, 0, 0); }
    std::vector<DrawCall> DrawOnce() {
        render_.Clear();
        players_.Draw(kPlayer, kNode);
        return render_.Calls();
    }
    static std::vector<DrawCall> Only(const std::vector<DrawCall>& calls, const std::string& operation) {
        std::vector<DrawCall> found;
        for (const DrawCall& call : calls) {
            if (call.operation == operation) {
                found.push_back(call);
            }
        }
        return found;
    }
    // The corners of a rectangle as the rectangle shapes list them, clockwise from the top left.
    static Rulepen::PointList Corners(float left, float top, float right, float bottom) {
        return Rulepen::PointList{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    }
    static void ExpectPoints(const Rulepen::PointList& actual, const Rulepen::PointList& expected) {
        // A wrong count ends only this helper, before an index runs past the shorter list; the
        // calling test goes on.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << "point " << i;
            EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << "point " << i;
        }
    }
    bool OnTip(Rulepen::CRulepen*, const char* text, const Rulepen::Color&) {
        tips_.emplace_back(text);
        return true;
    }

    std::vector<Rulepen::CRulepen*> shapes_;
    bool initAnswer_ = false;
    std::vector<std::string> tips_;
};

}  // namespace RulepenTesting
