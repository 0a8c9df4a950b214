#include "skin/CButtonState.h"
#include "skin/LinkAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(ButtonKind, ComesFromTheStyleBits) {
    EXPECT_EQ(ButtonKindFromStyle(0), ButtonKind::Push);
    EXPECT_EQ(ButtonKindFromStyle(kButtonStyleAutoCheckBox), ButtonKind::CheckBox);
    EXPECT_EQ(ButtonKindFromStyle(kButtonStyleAutoRadio), ButtonKind::Radio);
    EXPECT_EQ(ButtonKindFromStyle(kButtonStyleAutoRadio | kButtonStyleGroup), ButtonKind::Radio);
    EXPECT_EQ(ButtonKindFromStyle(0x0001), ButtonKind::Push); // BS_DEFPUSHBUTTON
    EXPECT_EQ(ButtonKindFromStyle(0x000B), ButtonKind::CheckBox);
}

TEST(ButtonState, PressDragOffAndBackTogglesThePushedState) {
    CButtonState b;
    EXPECT_TRUE(b.OnLeftButtonDown(false).redraw);
    EXPECT_TRUE(b.Pushed());
    EXPECT_FALSE(b.OnMouseMove(true).redraw); // still over: nothing changes
    EXPECT_TRUE(b.OnMouseMove(false).redraw);
    EXPECT_FALSE(b.Pushed());
    EXPECT_TRUE(b.OnMouseMove(true).redraw);
    EXPECT_TRUE(b.Pushed());
    EXPECT_FALSE(b.Hovering()); // no hovering while the mouse is held
    auto up = b.OnLeftButtonUp(true);
    EXPECT_TRUE(up.click);
    EXPECT_FALSE(b.Pushed());
    EXPECT_FALSE(b.MouseDown());
}

TEST(ButtonState, ReleaseOutsideNeitherClicksNorToggles) {
    CButtonState box(ButtonKind::CheckBox);
    box.OnLeftButtonDown(false);
    box.OnMouseMove(false);
    auto up = box.OnLeftButtonUp(false);
    EXPECT_FALSE(up.click);
    EXPECT_FALSE(box.Checked());

    box.OnLeftButtonDown(false);
    EXPECT_TRUE(box.OnLeftButtonUp(true).click);
    EXPECT_TRUE(box.Checked());
    box.OnLeftButtonDown(false);
    box.OnLeftButtonUp(true);
    EXPECT_FALSE(box.Checked());
}

TEST(ButtonState, HoverStartsOnMoveAndEndsOnLeaveOrPress) {
    CButtonState b;
    EXPECT_TRUE(b.OnMouseMove(true).redraw);
    EXPECT_TRUE(b.Hovering());
    EXPECT_FALSE(b.OnMouseMove(true).redraw);
    b.OnMouseLeave();
    EXPECT_FALSE(b.Hovering());
    b.OnMouseMove(true);
    b.OnLeftButtonDown(false);
    EXPECT_FALSE(b.Hovering());
    b.OnLeftButtonUp(true);
    b.OnMouseMove(true);
    EXPECT_TRUE(b.Hovering());
}

TEST(ButtonState, EveryPressWithALinkOpensIt) {
    CButtonState b;
    EXPECT_TRUE(b.OnLeftButtonDown(true).openLink);
    b.OnLeftButtonUp(true);
    EXPECT_TRUE(b.OnLeftButtonDown(true).openLink); // a double click is a second press
    EXPECT_FALSE(b.OnLeftButtonDown(false).openLink);
}

TEST(ButtonState, LosingTheFocusEndsThePressWithoutClick) {
    CButtonState b;
    b.OnLeftButtonDown(false);
    b.OnKillFocus();
    EXPECT_FALSE(b.MouseDown());
    EXPECT_FALSE(b.Pushed());
    EXPECT_FALSE(b.OnLeftButtonUp(true).click);
}

TEST(ButtonState, SpaceClicksOnReleaseAndTogglesOnPress) {
    CButtonState push;
    EXPECT_FALSE(push.OnSpaceDown().click);
    EXPECT_TRUE(push.Pushed());
    EXPECT_TRUE(push.OnSpaceUp().click);
    EXPECT_FALSE(push.OnSpaceUp().click);

    CButtonState box(ButtonKind::CheckBox);
    box.OnSpaceDown();
    EXPECT_TRUE(box.Checked());
    box.OnSpaceUp();
    box.OnSpaceDown();
    EXPECT_FALSE(box.Checked());
}

TEST(ButtonState, CheckStateByKind) {
    CButtonState push;
    push.SetCheck(true);
    EXPECT_FALSE(push.Checked());
    push.OnLeftButtonDown(false);
    push.OnLeftButtonUp(true);
    EXPECT_FALSE(push.Checked());

    CButtonState box(ButtonKind::CheckBox);
    EXPECT_FALSE(box.SetCheck(true).uncheckGroup);
    EXPECT_TRUE(box.Checked());

    CButtonState radio(ButtonKind::Radio);
    EXPECT_TRUE(radio.SetCheck(true).uncheckGroup);
    EXPECT_FALSE(radio.SetCheck(false).uncheckGroup);
    radio.SetCheck(true);
    radio.OnLeftButtonDown(false);
    auto up = radio.OnLeftButtonUp(true); // a radio button stays checked and unchecks the others
    EXPECT_TRUE(radio.Checked());
    EXPECT_TRUE(up.uncheckGroup);
    EXPECT_TRUE(radio.OnUncheck().redraw);
    EXPECT_FALSE(radio.Checked());
    EXPECT_FALSE(radio.OnUncheck().redraw);
}

TEST(LinkAddress, SemicolonsBecomeAmpersands) {
    EXPECT_EQ(skin::LinkAddressFromSetting("http://x/pay?a=1;b=2;c=3"), "http://x/pay?a=1&b=2&c=3");
    EXPECT_EQ(skin::LinkAddressFromSetting("_blank"), "_blank");
    EXPECT_EQ(skin::LinkAddressFromSetting(""), "");
}

} // namespace
