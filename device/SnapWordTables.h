#pragma once
// The word tables of device events: exact, case-sensitive words and the codes the records carry.
// The scene class, colour and compliance tables are filled by the first snap manager of the process
// and only read afterwards (from the device SDK's threads too).
#include <map>
#include <string>

namespace Sidegate {

using WordTable = std::map<std::string, int>;

const WordTable& FaceFeatureTable();
const WordTable& EmotionTable();
const WordTable& ClassroomEmotionTable();
const WordTable& SexTableA();  // "Man" or "Male" 1, "Woman" or "Female" 2
const WordTable& SexTableB();  // "Man" 1, "Woman" 2
const WordTable& SexTableC();  // "Male" 1, "Female" 2

const WordTable& SceneClassTable();
const WordTable& ColourTable();
const WordTable& ComplianceItemTable();

// Fills each of the three tables above while it is empty; later calls change nothing.
void FillSnapWordTables();

}  // namespace Sidegate
