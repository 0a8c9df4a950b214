#include "skin/CButtonState.h"

ButtonKind ButtonKindFromStyle(std::uint32_t style) {
    style &= 0xFFFF;
    if ((style & kButtonStyleAutoCheckBox) == kButtonStyleAutoCheckBox)
        return ButtonKind::CheckBox;
    if ((style & kButtonStyleAutoRadio) == kButtonStyleAutoRadio)
        return ButtonKind::Radio;
    return ButtonKind::Push;
}

tagButtonReaction CButtonState::OnMouseMove(bool overButton) {
    tagButtonReaction r;
    if (m_mouseDown) {
        if (overButton != m_pushed) {
            m_pushed = overButton;
            r.redraw = true;
        }
    } else if (!m_hovering) {
        m_hovering = true;
        r.redraw = true;
    }
    return r;
}

tagButtonReaction CButtonState::OnMouseLeave() {
    m_hovering = false;
    return {.redraw = true};
}

tagButtonReaction CButtonState::OnLeftButtonDown(bool hasLink) {
    m_hovering = false;
    m_pushed = true;
    m_mouseDown = true;
    return {.redraw = true, .openLink = hasLink};
}

tagButtonReaction CButtonState::OnLeftButtonUp(bool overButton) {
    tagButtonReaction r;
    if (overButton)
        r = ToggleFromInput();
    m_mouseDown = false;
    if (m_pushed) {
        m_pushed = false;
        r.redraw = true;
        r.click = overButton;
    }
    return r;
}

tagButtonReaction CButtonState::OnSpaceDown() {
    tagButtonReaction r = ToggleFromInput();
    if (!m_pushed) {
        m_pushed = true;
        r.redraw = true;
    }
    return r;
}

tagButtonReaction CButtonState::OnSpaceUp() {
    if (!m_pushed)
        return {};
    m_pushed = false;
    return {.redraw = true, .click = true};
}

tagButtonReaction CButtonState::OnKillFocus() {
    // Losing the focus ends a press without a click.
    m_mouseDown = false;
    m_pushed = false;
    return {.redraw = true};
}

tagButtonReaction CButtonState::SetCheck(bool checked) {
    m_checked = checked && m_kind != ButtonKind::Push;
    return {.redraw = true, .uncheckGroup = m_kind == ButtonKind::Radio && checked};
}

tagButtonReaction CButtonState::OnUncheck() {
    if (!m_checked)
        return {};
    m_checked = false;
    return {.redraw = true};
}

tagButtonReaction CButtonState::ToggleFromInput() {
    switch (m_kind) {
    case ButtonKind::CheckBox:
        return SetCheck(!m_checked);
    case ButtonKind::Radio:
        return SetCheck(true);
    case ButtonKind::Push:
        break;
    }
    return {};
}
