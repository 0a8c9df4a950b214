#include "skin/ButtonDrawPlan.h"

#include <algorithm>

namespace skin {

tagFaceOptions NormalizeFaceOptions(int drawMode, int border, int focusMargin) {
    return {FaceDrawMode(std::clamp(drawMode, 0, 2)), border != 0, std::max(focusMargin, 0)};
}

tagButtonDrawPlan PlanButtonDrawing(const tagButtonLook& look) {
    const int margin = look.options.focusMargin;
    tagButtonDrawPlan plan;
    plan.caption = look.item;
    plan.caption.left += margin + 2;
    plan.caption.right -= margin + 2;

    if (look.disabled) {
        plan.face = look.hasDisabled ? ButtonFace::Disabled : ButtonFace::Fill;
        plan.edge = look.options.border ? ButtonEdge::Raised : ButtonEdge::None;
        plan.disabledCaption = true;
        return plan;
    }
    if (look.selected || look.checked) {
        plan.face = look.hasDown ? ButtonFace::Down : ButtonFace::Fill;
        plan.caption = plan.caption.Offset(1, 1);
        plan.edge = look.options.border ? ButtonEdge::Sunken : ButtonEdge::None;
    } else {
        if (!look.hasNormal)
            plan.face = ButtonFace::Fill;
        else if (look.hovering && look.hasOver)
            plan.face = ButtonFace::Over;
        else if (look.focused && look.hasFocus)
            plan.face = ButtonFace::Focus;
        else
            plan.face = ButtonFace::Normal;
        plan.edge = look.options.border ? ButtonEdge::Raised : ButtonEdge::None;
    }
    if (look.focused && margin > 0) {
        plan.focusRect = true;
        plan.focusArea = look.item.Deflated(margin);
    }
    return plan;
}

} // namespace skin
