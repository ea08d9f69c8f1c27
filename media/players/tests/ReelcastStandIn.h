#pragma once
// The play library stand-in as a test host reaches it: loaded by module name from the install
// folder, with its own control functions (reset, call log, port state, injected failures).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/ModuleManager.h"
#include "media/players/PlayLibrary.h"
#include "sdkshelf/reelcast/ReelcastSim.h"

namespace PlayersTesting {

class ReelcastStandIn {
  public:
    // Makes the context resolve library functions from the install folder and resets the library.
    void Bind(ComponentContext& context) {
        const char* out = std::getenv("PP_OUT_DIR");
        modules_.SetHostFolder(out == nullptr ? "." : out);
        context.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        Reset();
    }
    template <class Fn>
    Fn Sim(const char* name) {
        return reinterpret_cast<Fn>(modules_.ResolveFunction(Avcore::kPlayLibraryModule, name));
    }
    void Reset() { Sim<ReelcastSim::ResetFn>("REEL_Sim_Reset")(); }
    void ClearCallLog() { Sim<ReelcastSim::ClearCallLogFn>("REEL_Sim_ClearCallLog")(); }
    std::string CallLog() {
        std::string log(1 << 16, '\0');
        const int length = Sim<ReelcastSim::GetCallLogFn>("REEL_Sim_GetCallLog")(log.data(), 1 << 16);
        log.resize(static_cast<size_t>(std::min(length, (1 << 16) - 1)));
        return log;
    }
    ReelcastSim::PortState PortOf(int port) {
        ReelcastSim::PortState state{};
        Sim<ReelcastSim::GetPortStateFn>("REEL_Sim_GetPortState")(port, &state);
        return state;
    }

  private:
    ModuleManager modules_;
};

}  // namespace PlayersTesting
