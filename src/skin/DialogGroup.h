#pragma once
// The group of a control among its siblings: the run of controls from one that starts a group up
// to the next start. Radio buttons uncheck the rest of their group this way.

#include <cstddef>
#include <vector>

namespace skin {

struct tagGroupMember {
    bool groupStart = false; // created with the group style
    bool usable = true;      // visible and enabled
};

// The usable group members met walking forward from self, wrapping at the end of the group,
// until the walk comes back to self. siblings are in creation order.
std::vector<std::size_t> DialogGroupWalk(const std::vector<tagGroupMember>& siblings, std::size_t self);

} // namespace skin
