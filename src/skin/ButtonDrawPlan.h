#pragma once
// How the skin button draws one state: which face, which edge, where the caption goes.

#include "skin/SkinGeometry.h"

namespace skin {

enum class ButtonFace { Fill, Normal, Down, Over, Disabled, Focus }; // Fill: plain button colour
enum class ButtonEdge { None, Raised, Sunken };
enum class FaceDrawMode { Normal = 0, Stretch = 1, Tile = 2 };

struct tagFaceOptions {
    FaceDrawMode drawMode = FaceDrawMode::Stretch;
    bool border = false;
    int focusMargin = 0;
};

// Options as SetFaceBitmaps receives them: the draw mode is clamped to 0..2, a negative margin
// becomes 0.
tagFaceOptions NormalizeFaceOptions(int drawMode, int border, int focusMargin);

struct tagButtonLook {
    tagRect item;
    bool disabled = false;
    bool selected = false; // drawn pushed
    bool focused = false;
    bool checked = false;
    bool hovering = false;
    bool hasNormal = false;
    bool hasDown = false;
    bool hasOver = false;
    bool hasDisabled = false;
    bool hasFocus = false;
    tagFaceOptions options;
};

struct tagButtonDrawPlan {
    ButtonFace face = ButtonFace::Fill;
    ButtonEdge edge = ButtonEdge::None;
    tagRect caption;              // drawn centred on one line
    bool disabledCaption = false; // embossed: highlight colour, then grey one pixel up and left
    bool focusRect = false;
    tagRect focusArea;
};

tagButtonDrawPlan PlanButtonDrawing(const tagButtonLook& look);

} // namespace skin
