/*
 * Swaps in a collecting sink while a CapturedTexts object lives and then restores the previous
 * one; the kept texts sit in one list shared by all objects.
 */
#include "algorithms/masterslave/tests/CapturedTexts.h"

#include <algorithm>

namespace LockstepTest {

namespace {

std::vector<std::string> g_texts;

void Keep(const char* text) { g_texts.emplace_back(text); }

}  // namespace

// A nested object also empties what the outer one had collected.
CapturedTexts::CapturedTexts() : previous_(Lockstep::SetErrorSink(Keep)) { g_texts.clear(); }

CapturedTexts::~CapturedTexts() {
    Lockstep::SetErrorSink(previous_);
    g_texts.clear();
}

const std::vector<std::string>& CapturedTexts::Texts() const { return g_texts; }

bool CapturedTexts::Contains(const std::string& text) const {
    return std::find(g_texts.begin(), g_texts.end(), text) != g_texts.end();
}

void CapturedTexts::Clear() { g_texts.clear(); }

}  // namespace LockstepTest
