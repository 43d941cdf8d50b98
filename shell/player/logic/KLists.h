#pragma once
// The lists of the main window without their widgets: the recent entries of
// the File menu, the address bar's list and the calculator line's history.
#include <string>
#include <vector>

namespace kv {

// The recent applications of the File menu, most recent first, at most five.
// They last while the player runs; nothing stores them.
class TRecentEntries {
public:
    static constexpr int kMaxEntries = 5;
    // Enters path at the top: an entry with exactly this text leaves its
    // place, and beyond five entries the oldest goes. An empty path changes
    // nothing and gives false.
    bool Add(const std::string& path);
    // Moves the entry at index (0 is the top) to the top.
    void MoveToTop(int index);
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
};

// The address bar's list: a text that is empty or blank changes nothing; a
// text already in the list exchanges places with the first entry; a new one
// is inserted first. True when the bar is to show the text.
bool AddressListAdd(std::vector<std::string>& list, const std::string& text);

// The calculator line's history: the text goes to the top, also when it is
// in the list already.
void CalculatorHistoryAdd(std::vector<std::string>& list, const std::string& text);

} // namespace kv
