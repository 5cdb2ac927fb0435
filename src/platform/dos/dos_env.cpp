// The environment as the program sees it: TEMP, TMP, PATH and INIT in DOS form. A value
// already in DOS form is kept; a host directory inside a mapped drive becomes that drive's
// DOS path; anything else counts as unset.
#include "platform/dos/dos.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace vlm::dos {

namespace {

bool dosForm(const std::string& value) {
    return value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) &&
           value[1] == ':';
}

// Host PATH elements, split at ':', each turned into a DOS path; those that lie in no
// drive, or whose name holds the DOS separator ';', are dropped.
std::string dosSearchPath(const std::string& host) {
    std::string out;
    std::size_t i = 0;
    while (i <= host.size()) {
        std::size_t j = host.find(':', i);
        if (j == std::string::npos) j = host.size();
        if (j > i) {
            std::string element = dosPathOf(host.substr(i, j - i));
            if (!element.empty() && element.find(';') == std::string::npos) {
                if (!out.empty()) out += ';';
                out += element;
            }
        }
        i = j + 1;
    }
    return out;
}

} // namespace

bool getEnv(const char* name, std::string& value) {
    static const char* const known[] = {"TEMP", "TMP", "PATH", "INIT"};
    const char* which = nullptr;
    for (const char* k : known)
        if (name && ::strcasecmp(name, k) == 0) which = k;
    if (!which) return false;
    const char* raw = std::getenv(which);
    if (!raw || !*raw) return false;
    std::string host = raw;
    std::string dos;
    if (dosForm(host)) {
        dos = host;
    } else if (which[0] == 'P') {
        dos = dosSearchPath(host);
    } else {
        dos = dosPathOf(host);
    }
    if (dos.empty()) return false;
    value = dos;
    return true;
}

} // namespace vlm::dos
