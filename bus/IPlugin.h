#pragma once
// IPlugin: the bus plugin as the web service sees it, one per page connection.
#include <memory>

#include "bus/PageCallBudget.h"

class IPlugin {
  public:
    // A text message from the page (isBinary 0) is copied and dispatched on the component thread;
    // a binary message is ignored. The text ends at its zero. When length is given, it answers 1
    // when the page's waiting calls are now above their budget (the session then pauses its
    // reading until the budget's resume), 0 otherwise.
    virtual int PostMessage(int isBinary, const char* text, int* length) = 0;
    // Given once, when the page's session starts: the bytes its waiting calls may hold. A plugin
    // that keeps no count never pauses the page.
    virtual void SetCallBudget(std::shared_ptr<PageCallBudget> budget) {}
    virtual ~IPlugin() = default;
};
