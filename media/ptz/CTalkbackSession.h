#pragma once
// The talkback of one device: the audio operators made for it by codec name, and the one that runs.
// Component thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "media/players/ITalkbackOP.h"

namespace Avcore {

class CTalkbackSession {
  public:
    CTalkbackSession(const ComponentContext* context, unsigned int deviceId);
    CTalkbackSession(const CTalkbackSession&) = delete;
    CTalkbackSession& operator=(const CTalkbackSession&) = delete;
    // Stops every operator before it goes.
    ~CTalkbackSession();

    // Starts talk through the operator of that codec, made on first use; the other operator stops
    // first. The operator's answer (the device ID while talk runs), 0 for an unknown codec.
    unsigned int Start(const std::string& codec, int port, int sampleRate, int bitsPerSample);
    // The same with the device's part on the device's worker: started(the same answer) once known.
    void StartLater(const std::string& codec, int port, int sampleRate, int bitsPerSample,
                    const std::function<void(unsigned int)>& started);
    // Stops the current operator, which stays current; true when talk ran (started and not stopped
    // since, by the page or by its login's end).
    bool Stop();

    // For tests and diagnostics.
    size_t OperatorCount() const { return operators_.size(); }
    const ITalkbackOP* Current() const { return current_; }

  private:
    // The operator of that codec, made on first use, now current; null for an unknown codec.
    ITalkbackOP* Choose(const std::string& codec);

    std::map<std::string, std::unique_ptr<ITalkbackOP>> operators_;
    const ComponentContext* context_;
    unsigned int deviceId_;
    ITalkbackOP* current_ = nullptr;
    bool running_ = false;
};

}  // namespace Avcore
