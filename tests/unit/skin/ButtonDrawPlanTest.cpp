#include "skin/ButtonDrawPlan.h"

#include <gtest/gtest.h>

namespace {

using skin::ButtonEdge;
using skin::ButtonFace;
using skin::tagButtonLook;
using skin::tagRect;

tagButtonLook FullSkin() {
    tagButtonLook look;
    look.item = {0, 0, 80, 24};
    look.hasNormal = look.hasDown = look.hasOver = look.hasDisabled = look.hasFocus = true;
    return look;
}

TEST(ButtonDrawPlan, ChoosesTheFaceOfTheState) {
    struct Case {
        const char* name;
        void (*set)(tagButtonLook&);
        ButtonFace face;
    } cases[] = {
        {"normal", [](tagButtonLook&) {}, ButtonFace::Normal},
        {"hover", [](tagButtonLook& l) { l.hovering = true; }, ButtonFace::Over},
        {"focus", [](tagButtonLook& l) { l.focused = true; }, ButtonFace::Focus},
        {"hover beats focus", [](tagButtonLook& l) { l.hovering = l.focused = true; }, ButtonFace::Over},
        {"pushed", [](tagButtonLook& l) { l.selected = l.hovering = true; }, ButtonFace::Down},
        {"checked", [](tagButtonLook& l) { l.checked = true; }, ButtonFace::Down},
        {"disabled", [](tagButtonLook& l) { l.disabled = l.selected = true; }, ButtonFace::Disabled},
        {"no over face", [](tagButtonLook& l) { l.hovering = true, l.hasOver = false; }, ButtonFace::Normal},
        {"no focus face", [](tagButtonLook& l) { l.focused = true, l.hasFocus = false; }, ButtonFace::Normal},
        {"no normal face", [](tagButtonLook& l) { l.hovering = true, l.hasNormal = false; },
         ButtonFace::Fill},
        {"no down face", [](tagButtonLook& l) { l.selected = true, l.hasDown = false; }, ButtonFace::Fill},
        {"no disabled face", [](tagButtonLook& l) { l.disabled = true, l.hasDisabled = false; },
         ButtonFace::Fill},
    };
    for (const auto& c : cases) {
        tagButtonLook look = FullSkin();
        c.set(look);
        EXPECT_EQ(skin::PlanButtonDrawing(look).face, c.face) << c.name;
    }
}

TEST(ButtonDrawPlan, CaptionInsetByMarginAndShiftedWhenPushed) {
    tagButtonLook look = FullSkin();
    look.options = skin::NormalizeFaceOptions(1, 0, 3);
    EXPECT_EQ(skin::PlanButtonDrawing(look).caption, (tagRect{5, 0, 75, 24}));
    look.selected = true;
    EXPECT_EQ(skin::PlanButtonDrawing(look).caption, (tagRect{6, 1, 76, 25}));
    look.disabled = true;
    auto plan = skin::PlanButtonDrawing(look);
    EXPECT_EQ(plan.caption, (tagRect{5, 0, 75, 24}));
    EXPECT_TRUE(plan.disabledCaption);
}

TEST(ButtonDrawPlan, EdgesAndFocusRectangle) {
    tagButtonLook look = FullSkin();
    EXPECT_EQ(skin::PlanButtonDrawing(look).edge, ButtonEdge::None);
    look.options = skin::NormalizeFaceOptions(0, 1, 4);
    EXPECT_EQ(skin::PlanButtonDrawing(look).edge, ButtonEdge::Raised);
    look.focused = true;
    auto plan = skin::PlanButtonDrawing(look);
    EXPECT_TRUE(plan.focusRect);
    EXPECT_EQ(plan.focusArea, (tagRect{4, 4, 76, 20}));
    look.selected = true;
    EXPECT_EQ(skin::PlanButtonDrawing(look).edge, ButtonEdge::Sunken);
    look.disabled = true;
    EXPECT_FALSE(skin::PlanButtonDrawing(look).focusRect);
    look.disabled = false;
    look.options.focusMargin = 0;
    EXPECT_FALSE(skin::PlanButtonDrawing(look).focusRect);
}

TEST(ButtonDrawPlan, FaceOptionsAreNormalised) {
    auto o = skin::NormalizeFaceOptions(7, 0, -3);
    EXPECT_EQ(o.drawMode, skin::FaceDrawMode::Tile);
    EXPECT_EQ(o.focusMargin, 0);
    EXPECT_EQ(skin::NormalizeFaceOptions(-1, 0, 0).drawMode, skin::FaceDrawMode::Normal);
    EXPECT_EQ(skin::NormalizeFaceOptions(1, 0, 0).drawMode, skin::FaceDrawMode::Stretch);
}

} // namespace
