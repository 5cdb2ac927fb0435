#include "app/version.h"

#include "archive/archive.h"

#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "ui/exits.h"

#include <cctype>
#include <string>

namespace vlm {

std::int32_t readProductVersion(const char* argv0) {
    // The drive of the program's own path, when it names one ("A:").
    const bool onDrive =
        argv0 && std::isalpha(static_cast<unsigned char>(argv0[0])) && argv0[1] == ':';
    const std::string prefix = onDrive ? std::string{argv0[0], ':'} : std::string();
    dos::FindData found;
    if (dos::findFirst(prefix + "*.vlm", 0, found) != 0) return 0;
    Stream* archive = openFileOrStop((prefix + found.name).c_str(), "rb");
    if (!archive) return 0;
    // The version stamp of the archive's first member.
    std::uint32_t stamp = 0;
    const std::int32_t version =
        readFirstMemberVersion(*archive, stamp) ? static_cast<std::int32_t>(stamp) : 0;
    archive->close();
    destroy(archive);
    return version;
}

} // namespace vlm
