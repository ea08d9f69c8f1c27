#pragma once
// The words of the camera's analysis rules and events as the overlay drawer's numbers: rule types,
// directions, alarm actions and analysis classes. Exact, case-sensitive comparisons; the first row
// that matches wins.
#include <cstddef>
#include <cstdint>

namespace Avcore {

struct NamedValue {
    const char* name;
    int32_t value;
};

extern const NamedValue RuleTypeTable[];
extern const size_t kRuleTypeRows;
extern const NamedValue DirectionTable[];
extern const size_t kDirectionRows;
extern const char* const AlarmActionTable[];
extern const size_t kAlarmActionRows;
extern const char* const AnalyseClassTable[];
extern const size_t kAnalyseClassRows;  // 144, also the value of a class not in the table

// The value of the first row named `word`; -1 when none is, or for a missing table or word.
int32_t LookupNamedValue(const NamedValue* table, size_t rows, const char* word);
// The row of `word` in AlarmActionTable (the empty word is 3); -1 for any other word.
int32_t AlarmActionFromName(const char* word);
// The first row of `word` in AnalyseClassTable; 144 when it is not there.
int32_t AnalyseClassToType(const char* word);

}  // namespace Avcore
