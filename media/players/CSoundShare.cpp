/*
 * Plays one port through the library's shared sound and keeps its two channel switches and volume.
 * ChooseChannels starts the sound when a channel goes on and stops it once both are off. A volume
 * set while stopped is stored, and Start applies it.
 */
#include "media/players/CSoundShare.h"

#include "media/players/PlayLibrary.h"

namespace Avcore {

bool CSoundShare::Start() {
    m_port = m_portGetter.empty() ? 0 : m_portGetter();
    if (!m_started) {
        m_started = Reel::PlaySoundShare(m_context, m_port) != 0;
        if (m_started) {
            Reel::AdjustWaveAudio(m_context, m_port, m_volume);
        }
    }
    return m_started;
}

bool CSoundShare::ChooseChannels(int channel, bool enable) {
    if (channel == 0) {
        m_left = enable ? 1 : 0;
    } else if (channel == 1) {
        m_right = enable ? 1 : 0;
    }
    if ((m_left != 0 || m_right != 0) && !m_started) {
        Start();
    }
    // Both channels are sent every time, because Start does not pass them to the library.
    Reel::ChooseAudio(m_context, m_port, 0, m_left);
    Reel::ChooseAudio(m_context, m_port, 1, m_right);
    if (m_left == 0 && m_right == 0) {
        Stop();
    }
    return true;
}

bool CSoundShare::Stop() {
    if (!m_started) {
        return true;
    }
    // When ChooseChannels calls this, both flags are already 0 and both switch-off calls are
    // skipped.
    if (m_left != 0) {
        Reel::ChooseAudio(m_context, m_port, 0, 0);
    }
    if (m_right != 0) {
        Reel::ChooseAudio(m_context, m_port, 1, 0);
    }
    Reel::StopSoundShare(m_context, m_port);
    m_port = 0;
    m_left = 0;
    m_right = 0;
    m_started = false;
    return true;
}

bool CSoundShare::SetVolume(int volume) {
    if (volume >= 0) {
        volume = -1;
    } else if (volume < -100) {
        volume = -100;
    }
    m_volume = volume;
    if (!m_started) {
        return true;
    }
    return Reel::AdjustWaveAudio(m_context, m_port, m_volume) != 0;
}

void CSoundShare::StopIfStarted() {
    if (m_started) {
        Stop();
    }
}

}  // namespace Avcore
