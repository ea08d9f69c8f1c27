#pragma once
// Installs a sink that keeps the library's messages for the length of a test.
#include <string>
#include <vector>

#include "algorithms/masterslave/ErrorSink.h"

namespace LockstepTest {

class CapturedTexts {
public:
    CapturedTexts();
    ~CapturedTexts();
    CapturedTexts(const CapturedTexts&) = delete;
    CapturedTexts& operator=(const CapturedTexts&) = delete;

    const std::vector<std::string>& Texts() const;
    bool Contains(const std::string& text) const;
    void Clear();

private:
    Lockstep::ErrorSinkFunction previous_;
};

}  // namespace LockstepTest
