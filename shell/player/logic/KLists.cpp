/*
 * Keeps three lists of texts with the newest entry first, each treating a repeated text in its own
 * way: moved up, exchanged with the first, or entered again.
 */
#include "shell/player/logic/KLists.h"

#include <algorithm>

namespace kv {

bool TRecentEntries::Add(const std::string& path)
{
    if (path.empty()) return false;
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > static_cast<size_t>(kMaxEntries)) entries_.resize(kMaxEntries);
    return true;
}

void TRecentEntries::MoveToTop(int index)
{
    if (index <= 0 || index >= static_cast<int>(entries_.size())) return;
    // Only the part up to index turns, so the others keep their order: A, B, C, D with index 2
    // becomes C, A, B, D.
    std::rotate(entries_.begin(), entries_.begin() + index, entries_.begin() + index + 1);
}

bool AddressListAdd(std::vector<std::string>& list, const std::string& text)
{
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
    const auto it = std::find(list.begin(), list.end(), text);
    // This is an exchange, not a move: adding C to A, B, C gives C, B, A.
    if (it != list.end()) std::iter_swap(it, list.begin());
    else list.insert(list.begin(), text);
    return true;
}

void CalculatorHistoryAdd(std::vector<std::string>& list, const std::string& text)
{
    if (text.empty()) return;
    list.insert(list.begin(), text);
}

} // namespace kv
