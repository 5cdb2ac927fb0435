// vlmpack: builds, lists, tests and extracts the master disks of the installer.
#include "commands.h"
#include "host_files.h"
#include "images.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage(std::FILE* out) {
    std::fputs(
        "usage: vlmpack build [--fast|--best] [--images SIZE] MANIFEST OUTDIR\n"
        "                                  build the master disks OUTDIR/disk1, ...\n"
        "       vlmpack list ARCHIVE|IMAGE  show the archive header and its members (of each\n"
        "                                  archive of an image)\n"
        "       vlmpack test ARCHIVE        check every sum and expand every member\n"
        "       vlmpack test DISK ...       check a whole disk set (disk directories or\n"
        "                                  images): every archive, the readme archive, the\n"
        "                                  archive numbers and option masks against the\n"
        "                                  installer's archive table, member names, version\n"
        "                                  stamps and free room\n"
        "       vlmpack extract ARCHIVE DIR expand the members into DIR\n"
        "       vlmpack --help | --version\n"
        "build options:\n"
        "  --fast         greedy parse: the longest match at every step (the default)\n"
        "  --best         the cheapest parse under the adaptive code: smaller archives,\n"
        "                 several times the encoding time\n"
        "  --images SIZE  also OUTDIR/disk1.img, ... as FAT12 floppy images of SIZE KB (360,\n"
        "                 720, 1200, 1440 or 2880), made by mkfs.fat and mcopy\n",
        out);
}

bool is(const char* arg, const char* word) {
    return std::strcmp(arg, word) == 0;
}

int build(int argc, char** argv) {
    vlm::LzhufParse parse = vlm::kDefaultParse;
    unsigned imageKb = 0;
    int next = 2;
    for (; next < argc && argv[next][0] == '-' && argv[next][1] == '-'; ++next) {
        if (is(argv[next], "--fast")) {
            parse = vlm::LzhufParse::Fast;
        } else if (is(argv[next], "--best")) {
            parse = vlm::LzhufParse::Best;
        } else if (is(argv[next], "--images") && next + 1 < argc) {
            imageKb = vlm::pack::imageSizeKb(argv[++next]);
            if (imageKb == 0) {
                std::fprintf(stderr,
                             "vlmpack: %s is no floppy image size (360, 720, 1200, 1440 or "
                             "2880)\n",
                             argv[next]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "vlmpack: unknown option %s\n", argv[next]);
            usage(stderr);
            return 2;
        }
    }
    if (argc - next != 2) {
        usage(stderr);
        return 2;
    }
    return vlm::pack::buildCommand(argv[next], argv[next + 1], parse, imageKb);
}

} // namespace

int main(int argc, char** argv) {
    using namespace vlm::pack;
    if (argc >= 2 && (is(argv[1], "-h") || is(argv[1], "--help") || is(argv[1], "help"))) {
        usage(stdout);
        return 0;
    }
    if (argc >= 2 && is(argv[1], "--version")) {
        std::printf("vlmpack %s\n", VLM_PROGRAM_VERSION);
        return 0;
    }
    if (argc >= 2 && is(argv[1], "build")) return build(argc, argv);
    if (argc == 3 && is(argv[1], "list"))
        return isDiskImage(argv[2]) ? listImageCommand(argv[2]) : listCommand(argv[2]);
    if (argc >= 3 && is(argv[1], "test")) {
        // One archive is tested alone; directories and images make a disk set.
        if (argc == 3 && !isDirectory(argv[2]) && !isDiskImage(argv[2]))
            return testCommand(argv[2]);
        return testDiskSetCommand(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (argc == 4 && is(argv[1], "extract")) return extractCommand(argv[2], argv[3]);
    usage(stderr);
    return 2;
}
