#pragma once
// What the skin button does with the pointer and the keyboard: the pushed state while the mouse
// is held, hovering, and the check state of check boxes and radio buttons. The widget forwards
// its input here and carries out the reaction.

#include <cstdint>

enum class ButtonKind { Push = 0, CheckBox = 2, Radio = 4 };

// Style bits the button is created with (the low word of a Windows button style, and WS_GROUP).
constexpr std::uint32_t kButtonStyleAutoCheckBox = 0x0003;
constexpr std::uint32_t kButtonStyleAutoRadio = 0x0009;
constexpr std::uint32_t kButtonStyleGroup = 0x00020000;

ButtonKind ButtonKindFromStyle(std::uint32_t style);

struct tagButtonReaction {
    bool redraw = false;
    bool openLink = false;     // open the link address (when it is not empty)
    bool click = false;        // tell the parent the button was clicked
    bool uncheckGroup = false; // send the uncheck message to the rest of the button's group
};

class CButtonState {
public:
    explicit CButtonState(ButtonKind kind = ButtonKind::Push) : m_kind(kind) {}

    tagButtonReaction OnMouseMove(bool overButton);
    tagButtonReaction OnMouseLeave();
    tagButtonReaction OnLeftButtonDown(bool hasLink);
    tagButtonReaction OnLeftButtonUp(bool overButton);
    tagButtonReaction OnSpaceDown();
    tagButtonReaction OnSpaceUp();
    tagButtonReaction OnKillFocus();
    tagButtonReaction SetCheck(bool checked);
    tagButtonReaction OnUncheck();

    ButtonKind Kind() const { return m_kind; }
    bool Checked() const { return m_checked; }
    bool Hovering() const { return m_hovering; }
    bool MouseDown() const { return m_mouseDown; }
    bool Pushed() const { return m_pushed; }

private:
    tagButtonReaction ToggleFromInput();

    ButtonKind m_kind;
    bool m_checked = false;
    bool m_hovering = false;
    bool m_mouseDown = false; // the left button went down here and holds the pointer
    bool m_pushed = false;    // drawn pressed
};
