#pragma once
// The two tables that tie the analysis records to shapes: which container type and record part a
// rule type has, and which shapes a container type builds from its part and writes back.
#include <cstdint>
#include <string>
#include <vector>

namespace Ruledraw {

// Redraw entries that are not a container type.
inline constexpr int32_t kNoRedraw = -100;
inline constexpr int32_t kSameAsBuild = -101;
// The container type of a rule type without shapes.
inline constexpr int32_t kEmptyContainer = -1;

struct RuleTypeRow {
    std::vector<const char*> types;
    int32_t part;  // offset in the rule record; -1 without a part
    int32_t build;
    // The rule's name decides between container types: the first word it contains wins.
    const char* word1;
    int32_t buildWithWord1;
    const char* word2;
    int32_t buildWithWord2;
    int32_t update;  // U
    int32_t redraw;  // R
};

// Null for a type the table does not know.
const RuleTypeRow* FindRuleType(const std::string& typeName);
// The container type a rule of that type and name builds.
int32_t BuildTypeOf(const RuleTypeRow& row, const std::string& ruleName);

// Point limits of the table that are not fixed numbers.
inline constexpr int32_t kLineMaxLimit = -1;
inline constexpr int32_t kRegionMaxLimit = -2;

enum class DirectionSource : int32_t {
    kNone,      // the shape keeps its own
    kPartWord,  // the int32 at part offset 0
    kThree,
    kMinusOne,
};

// A container type that builds one shape from one count/points pair of its part and writes it back
// to the same pair.
struct SimpleShapeRow {
    std::vector<int32_t> types;
    int32_t kind;
    int32_t pointLimit;  // a count, kLineMaxLimit or kRegionMaxLimit
    int32_t countOffset;
    int32_t pointsOffset;
    DirectionSource direction;
};

const SimpleShapeRow* FindSimpleShapeRow(int32_t containerType);

// The one empty shape a container type is rebuilt with, so that the user draws it again.
struct EmptyShapeRow {
    std::vector<int32_t> types;
    int32_t kind;
    int32_t pointLimit;
    DirectionSource direction;
    bool becomesCurrent;
};

// Null for the types rebuilt by their own rule (1, 4, 15, 53) and those rebuilt without shapes.
const EmptyShapeRow* FindEmptyShapeRow(int32_t containerType);
// Types 9, 10, 36 to 40, 43, 58 and 68 become the current container when built.
bool BecomesCurrentWhenBuilt(int32_t containerType);

}  // namespace Ruledraw
