// vlmpack: builds, lists, tests and extracts the master disks of the installer.
#include "commands.h"

#include <cstdio>
#include <cstring>

namespace {

void usage(std::FILE* out) {
    std::fputs("usage: vlmpack build MANIFEST OUTDIR   build the master disks OUTDIR/disk1, ...\n"
               "       vlmpack list ARCHIVE            show the archive header and its members\n"
               "       vlmpack test ARCHIVE            check every sum and expand every member\n"
               "       vlmpack extract ARCHIVE DIR     expand the members into DIR\n",
               out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help") ||
                      !std::strcmp(argv[1], "help"))) {
        usage(stdout);
        return 0;
    }
    if (argc == 4 && !std::strcmp(argv[1], "build"))
        return vlm::pack::buildCommand(argv[2], argv[3]);
    if (argc == 3 && !std::strcmp(argv[1], "list")) return vlm::pack::listCommand(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "test")) return vlm::pack::testCommand(argv[2]);
    if (argc == 4 && !std::strcmp(argv[1], "extract"))
        return vlm::pack::extractCommand(argv[2], argv[3]);
    usage(stderr);
    return 2;
}
