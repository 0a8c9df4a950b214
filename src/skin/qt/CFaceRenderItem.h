#pragma once
// An element drawn into a translucent face instead of living in a window of its own. Controls of
// the toolkit derive from it; the face registers itself as listener when the item is added.

#include "skin/qt/IFaceItemListener.h"

class QPainter;

class CFaceRenderItem {
public:
    virtual ~CFaceRenderItem() = default;

    void SetListener(IFaceItemListener* listener) { m_listener = listener; }
    IFaceItemListener* GetListener() const { return m_listener; }

    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible);

    // Draws the item onto the face being composed.
    virtual void DrawOnto(QPainter& painter) = 0;

protected:
    // Derived items call this whenever what they draw changes.
    void NotifyChanged();

private:
    IFaceItemListener* m_listener = nullptr;
    bool m_visible = true;
};
