#include "skin/CaptionBlink.h"

std::optional<std::string> CCaptionBlink::SetFlashing(bool on, const std::string& currentCaption) {
    std::optional<std::string> restored;
    if (m_blinking) {
        restored = m_savedCaption;
        m_timer.Stop();
        m_blinking = false;
        m_blanked = false;
    }
    if (on) {
        m_savedCaption = restored ? *restored : currentCaption;
        m_blanked = false;
        m_blinking = true;
        m_timer.Start(kPeriodMs);
    }
    return restored;
}

std::string CCaptionBlink::OnTimer() {
    m_blanked = !m_blanked;
    return m_blanked ? std::string() : m_savedCaption;
}
