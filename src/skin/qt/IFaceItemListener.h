#pragma once

class CFaceRenderItem;

// Told by a render item whenever its look changes, so that the face holding it is composed again.
class IFaceItemListener {
public:
    virtual ~IFaceItemListener() = default;
    virtual void OnItemChanged(CFaceRenderItem* item) = 0;
};
