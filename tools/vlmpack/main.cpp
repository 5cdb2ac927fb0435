// vlmpack: builds, lists, tests and extracts the master disks of the installer.
#include "commands.h"

#include <cstdio>
#include <cstring>

namespace {

void usage(std::FILE* out) {
    std::fputs("usage: vlmpack build [--fast|--best] MANIFEST OUTDIR\n"
               "                                       build the master disks OUTDIR/disk1, ...\n"
               "       vlmpack list ARCHIVE            show the archive header and its members\n"
               "       vlmpack test ARCHIVE            check every sum and expand every member\n"
               "       vlmpack extract ARCHIVE DIR     expand the members into DIR\n"
               "build options:\n"
               "  --fast   greedy parse: the longest match at every step (the default)\n"
               "  --best   the cheapest parse under the adaptive code: smaller archives, several\n"
               "           times the encoding time\n",
               out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help") ||
                      !std::strcmp(argv[1], "help"))) {
        usage(stdout);
        return 0;
    }
    if (argc >= 2 && !std::strcmp(argv[1], "build")) {
        vlm::LzhufParse parse = vlm::kDefaultParse;
        int next = 2;
        for (; next < argc && argv[next][0] == '-' && argv[next][1] == '-'; ++next) {
            if (!std::strcmp(argv[next], "--fast")) {
                parse = vlm::LzhufParse::Fast;
            } else if (!std::strcmp(argv[next], "--best")) {
                parse = vlm::LzhufParse::Best;
            } else {
                std::fprintf(stderr, "vlmpack: unknown option %s\n", argv[next]);
                usage(stderr);
                return 2;
            }
        }
        if (argc - next == 2) return vlm::pack::buildCommand(argv[next], argv[next + 1], parse);
    }
    if (argc == 3 && !std::strcmp(argv[1], "list")) return vlm::pack::listCommand(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "test")) return vlm::pack::testCommand(argv[2]);
    if (argc == 4 && !std::strcmp(argv[1], "extract"))
        return vlm::pack::extractCommand(argv[2], argv[3]);
    usage(stderr);
    return 2;
}
