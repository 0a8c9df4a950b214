#pragma once
// Batches face compositions: while deferring, change notifications are swallowed, and ending the
// deferral composes once.

#include <functional>

class CComposeDeferral {
public:
    explicit CComposeDeferral(std::function<void()> compose) : m_compose(std::move(compose)) {}

    void Begin();
    void End();
    // A render item changed its look.
    void Notify();

    bool Deferring() const { return m_deferring; }

private:
    std::function<void()> m_compose;
    bool m_deferring = false;
};
