#pragma once
// The process's limit on open descriptors.

namespace platform {

// Raises the soft limit on open descriptors to the hard limit, so that a server holding many
// connections meets the limit as late as the system allows. False when the limit could not be
// read or raised.
bool RaiseDescriptorLimit();

} // namespace platform
