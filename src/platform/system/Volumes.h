#pragma once
// The removable volumes mounted for the desktop user: the mount points under
// /media and /run/media, read from the process's mount table. Tests give
// their own table and roots.

#include <string>
#include <vector>

namespace platform {

struct SVolumeSource {
    std::string strMountTable = "/proc/self/mountinfo";
    std::vector<std::string> vstrRoots = {"/media", "/run/media"};
};

// Mount points strictly below one of the roots, in the table's order.
std::vector<std::string> MountedVolumes(SVolumeSource const& p_source = SVolumeSource());

}  // namespace platform
