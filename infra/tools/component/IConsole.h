#pragma once
// The console component ("Console", class "Local"): commands that a console user types are handed
// to the handler registered under their first word, with the words that follow.
#include "infra/tools/component/IFactoryUnknown.h"
#include "infra/tools/component/IUnknown.h"

namespace General::Manager {

class IConsole : public Component::IUnknown {
  public:
    using CommandProc = int (*)(int argc, char** argv);

    class IFactory : public Component::IFactoryUnknown {
      public:
        virtual IConsole* create() = 0;
    };

    // False when the console refuses the command (the last error tells why).
    virtual bool registerCommand(const char* name, const char* help, CommandProc proc) = 0;
};

}  // namespace General::Manager
