#pragma once
// The sound output of one window player: joins the player's port to the library's shared sound
// output, chooses its channels and sets its volume. Component thread only.
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"

namespace Avcore {

class CSoundShare {
  public:
    using PortGetter = fastdelegate::FastDelegate0<int>;

    explicit CSoundShare(const ComponentContext* context = nullptr) : m_context(context) {}

    void SetContext(const ComponentContext* context) { m_context = context; }
    // Bound by the owning player to its GetPort; read when sound starts.
    void SetPortGetter(const PortGetter& getter) { m_portGetter = getter; }

    // The started flag after the call.
    bool Start();
    bool ChooseChannels(int channel, bool enable);
    bool Stop();
    // 0 or more becomes -1, below -100 becomes -100.
    bool SetVolume(int volume);
    void StopIfStarted();

    bool IsStarted() const { return m_started; }
    bool IsLeftOn() const { return m_left != 0; }
    bool IsRightOn() const { return m_right != 0; }
    int GetPort() const { return m_port; }
    int GetVolume() const { return m_volume; }

  private:
    const ComponentContext* m_context;
    int m_left = 0;
    int m_right = 0;
    bool m_started = false;
    int m_reserved = -1;
    int m_port = 0;
    int m_volume = 0;
    PortGetter m_portGetter;
};

}  // namespace Avcore
