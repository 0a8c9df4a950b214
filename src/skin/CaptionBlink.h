#pragma once
// The blinking caption of the skin button: every tick blanks the caption or brings it back.
// The timer is injected so that the phases can be driven without waiting.

#include <optional>
#include <string>

class IBlinkTimer {
public:
    virtual ~IBlinkTimer() = default;
    virtual void Start(int periodMs) = 0;
    virtual void Stop() = 0;
};

class CCaptionBlink {
public:
    static constexpr int kPeriodMs = 500;

    explicit CCaptionBlink(IBlinkTimer& timer) : m_timer(timer) {}

    // Stops a running blink and, when on, starts a new one with the current caption. Returns the
    // caption to show again when a blink was stopped.
    std::optional<std::string> SetFlashing(bool on, const std::string& currentCaption);
    // The caption to show after a tick.
    std::string OnTimer();

    bool Blinking() const { return m_blinking; }
    bool Blanked() const { return m_blanked; }

private:
    IBlinkTimer& m_timer;
    bool m_blinking = false;
    bool m_blanked = false;
    std::string m_savedCaption;
};
