#include "app/entry.h"

#include <cstdio>

namespace vlm {

int runInstaller(int, char**) {
    std::printf("VLMSETUP Version 3.00r5\n");
    return 0;
}

} // namespace vlm
