#include "skin/DialogGroup.h"

namespace skin {

std::vector<std::size_t> DialogGroupWalk(const std::vector<tagGroupMember>& siblings, std::size_t self) {
    std::vector<std::size_t> met;
    if (self >= siblings.size())
        return met;
    std::size_t first = self;
    while (first > 0 && !siblings[first].groupStart)
        --first;
    std::size_t end = self + 1;
    while (end < siblings.size() && !siblings[end].groupStart)
        ++end;
    for (std::size_t i = self + 1;; ++i) {
        if (i == end)
            i = first;
        if (i == self)
            break;
        if (siblings[i].usable)
            met.push_back(i);
    }
    return met;
}

} // namespace skin
