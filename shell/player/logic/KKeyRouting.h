#pragma once
// The arrow keys of user forms, without widgets: Left and Right move the
// focus along the form's controls in their order, Up and Down to the
// nearest control above or below that overlaps the focused one.
#include <vector>

namespace kv {

// The virtual key code (the Windows numbering) of the last key that was
// routed to a user form's key action; the language's key function reads it.
int LastKeyCode();
void SetLastKeyCode(int code);

// A control of a user form, its place measured up to the form.
struct TFormControl {
    int left = 0, top = 0, width = 0, height = 0;
    bool windowed = true;   // a control with a window of its own
    bool tabStop = true;
    bool canFocus = true;   // visible and enabled
};

// Left (dir -1) or Right (dir +1): from the control at index from, step
// through the list with wrap-around to the next control that is windowed,
// a tab stop and can take the focus; -1 when there is none but from.
int NextTabControl(const std::vector<TFormControl>& controls, int from, int dir);

// Up or Down: among the other windowed controls that can take the focus and
// overlap the active one horizontally (strictly), the nearest in the key's
// direction: distance = its top - the active top (negated for Up), plus the
// form's client height when negative, so that the search wraps; the
// smallest distance wins, the first of equals. -1 when there is none.
int NearestVerticalControl(const std::vector<TFormControl>& controls, int active, bool up, int clientHeight);

} // namespace kv
