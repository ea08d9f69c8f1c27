#pragma once
// IPlugin: the bus plugin as the web service sees it, one per page connection.
class IPlugin {
  public:
    // A text message from the page (isBinary 0) is copied and dispatched on the component thread;
    // a binary message is ignored. The length is not used: the text ends at its zero.
    virtual int PostMessage(int isBinary, const char* text, int* length) = 0;
    virtual ~IPlugin() = default;
};
