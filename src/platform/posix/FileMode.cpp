#include "platform/FileMode.h"

#include <sys/stat.h>

namespace tallisk::platform {

bool MakeExecutable(const std::string& path) {
    // The mask can only be read by setting it; put it straight back.
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return ::chmod(path.c_str(), static_cast<mode_t>(0777 & ~mask)) == 0;
}

}  // namespace tallisk::platform
