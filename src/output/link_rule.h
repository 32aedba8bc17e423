// The kernel's protected-symlink rule (fs.protected_symlinks), applied by
// plotview itself whatever the sysctl says, to the names it writes through.
// Relies on lstat and stat; limits: looks at the link's own folder only.
#pragma once
#include <string>

namespace link_rule {

// Whether the symlink at path may be followed: always, unless it lies in a
// sticky, world-writable folder and is owned by neither the user nor the
// folder's owner. A path that is no symlink (any more) passes. False with
// the reason in *reason.
bool may_follow(const std::string& path, std::string* reason);

// The folder that holds path: "." for a bare name, "/" for "/x".
std::string folder_of(const std::string& path);

}  // namespace link_rule
