/*
 * Tracks an item's visibility and reports each real change to its listener, if one is set.
 */
#include "skin/qt/CFaceRenderItem.h"

void CFaceRenderItem::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    NotifyChanged();
}

void CFaceRenderItem::NotifyChanged() {
    if (m_listener)
        m_listener->OnItemChanged(this);
}
