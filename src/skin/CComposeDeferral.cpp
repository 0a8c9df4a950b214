#include "skin/CComposeDeferral.h"

void CComposeDeferral::Begin() {
    if (m_deferring)
        End();
    m_deferring = true;
}

void CComposeDeferral::End() {
    if (!m_deferring)
        return;
    m_compose();
    m_deferring = false;
}

void CComposeDeferral::Notify() {
    if (!m_deferring)
        m_compose();
}
