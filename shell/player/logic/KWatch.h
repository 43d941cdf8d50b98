#pragma once
// What the watch windows show, without their widgets: the project's modules,
// the objects of one class in a module with their display texts, where a new
// watch window is placed, and the calculator line that evaluates a value in
// the module of the window.
#include <string>
#include <vector>

namespace kv {

class Modl;
class TModlObj;

// The classes of objects that watch windows list.
enum class TWatchClass { Number, Table, Command, String, Array, Enumeration, EnumVariable, Boolean };

struct TWatchKind {
    TWatchClass objectClass;
    const char* title; // the window's title (a fixed English text)
};
// The eight kinds, in the order of the Watches menu: "Variables", "Tables",
// "Commands", "String variables", "Arrays", "Enumeration types", "Variables
// of enumeration types", "Boolean variables".
const std::vector<TWatchKind>& WatchKinds();
// The kind of that title, or nullptr.
const TWatchKind* WatchKindOfTitle(const std::string& title);
// True when the object's class is exactly the listed one (a boolean
// variable is no variable of an enumeration type here).
bool IsOfWatchClass(const TModlObj& o, TWatchClass c);

// One row of a watch grid: its number and its text.
struct TWatchRow {
    std::string number;
    std::string text;
    bool operator==(const TWatchRow&) const = default;
};

// Every project module in list order (number from 1, name); one empty row
// when there is none.
std::vector<TWatchRow> ModuleRows();
// The module of a row of the modules grid: the project module at position
// row + 1, or the main module when there is none.
Modl* ModuleOfWatchRow(int row);
// The row of the project module whose module is current (0 when the
// current module is none of them).
int WatchRowOfCurrentModule();
// "<title> of module "<name>"".
std::string WatchHeading(const std::string& title, int row);
// The display texts of the defined objects of the class in the module of
// the row, in table order: the exported ones, or all of them when the
// project module shows all. One empty row when there is none.
std::vector<TWatchRow> ObjectRows(int row, TWatchClass c);

struct TWindowRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TWindowRect&) const = default;
};
// Where a new watch window goes. previous is the watch window opened just
// before it (nullptr when there is none); back is the hidden back form with
// its client size; height is the new window's own height; halves and
// quarters round toward zero.
TWindowRect PlaceWatchWindow(const TWindowRect* previous, const TWindowRect& back, int backClientWidth,
                             int backClientHeight, int height, int screenWidth, int screenHeight);

// The calculator line of a watch window: evaluates a value in the current
// module (EvaluateValue: a number in the number format, a string as it is,
// other values by their kind), with the busy state held meanwhile and
// released on every path. A language error stays pending in the error
// state (the result is then empty); any other failure becomes error 154.
std::string WatchCalculate(const std::string& text);

} // namespace kv
