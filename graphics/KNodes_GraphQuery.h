#pragma once
// The language's graph queries and axes commands: the object count and each
// object's name, kind and anchor point; the colours of the plot styles and
// surfaces; the grid mode; the axis titles, bounds, colour, exponents,
// decimals and logarithmic scales; the default axes; the last mouse position
// and grid cell that user-form windows recorded; the screen size; and the
// refresh of the current user form.
//
// The user forms are a subsystem of their own: they record the mouse and
// the cell here (FormPointer) and give the refresh command its form through
// SetUserFormAccess. Without them the values read 0 and the refresh does
// nothing.
#include <cstdint>

#include "core/KSubsystem.h"

namespace kv {

// What user-form windows leave for the query nodes; 0 until something was
// recorded, and again for each application.
struct TFormPointer {
    // World coordinates of the last press, release or move over a graph
    // subwindow's axes, and the graph's hit index then.
    long double AxesMouseX = 0.0L, AxesMouseY = 0.0L;
    int AxesHitFigure = 0;
    // The text-table cell last selected, double-clicked or committed.
    int SelectedCellColumn = 0, SelectedCellRow = 0;
};
TFormPointer& FormPointer();

// Set while the grid refresh command refreshes the current user form: text
// tables then move their selection to the first data cell.
bool GridRefreshResets();

// The current user form as the refresh command needs it.
class TUserFormAccess {
public:
    virtual ~TUserFormAccess() = default;
    // There is a current user form and its window is visible.
    virtual bool CurrentFormVisible() = 0;
    // Its elements refreshed from their bound variables and expressions.
    virtual void RefreshCurrentForm() = 0;
};
// Installs access (not owned); nullptr: no user forms.
void SetUserFormAccess(TUserFormAccess* access);

// The grammar actions of the queries, joined into the graphics subsystem's.
TActionTable GraphQueryActions();

} // namespace kv
