/*
 * Handles the long options of the command line and prints the texts that belong to them.
 * hostOption classifies the first long option and leaves the printing to its caller, which passes
 * the same arguments to printUnknownOption when the answer is Unknown. Both find the word through
 * firstLongOption, so the option that was judged is also the one named in the message. The
 * printing functions write to the stream they are given and do not end the program.
 */
#include "app/usage.h"

#include <cstdio>
#include <cstring>

namespace vlm {

namespace {

// The first long option, or null when there is none before the end of the options.
const char* firstLongOption(int argc, const char* const* argv) {
    // Starts at 1 to pass over the program's name, and stops at a null entry even if argc promises
    // more.
    for (int i = 1; i < argc && argv[i]; ++i) {
        // Must come before the prefix test, which a lone "--" would also pass. With "-- --help"
        // the search ends here and the second word is left to the DOS switches.
        if (std::strcmp(argv[i], "--") == 0) return nullptr;
        if (std::strncmp(argv[i], "--", 2) == 0) return argv[i];
    }
    return nullptr;
}

} // namespace

// The whole word must match, so "--helpme" is Unknown. Only the first long option counts: "/b
// --version --help" gives Version, because "/b" is passed over and "--help" is not reached.
HostOption hostOption(int argc, const char* const* argv) {
    const char* word = firstLongOption(argc, argv);
    if (!word) return HostOption::None;
    if (std::strcmp(word, "--help") == 0) return HostOption::Help;
    if (std::strcmp(word, "--version") == 0) return HostOption::Version;
    return HostOption::Unknown;
}

void printUnknownOption(std::FILE* out, int argc, const char* const* argv) {
    const char* word = firstLongOption(argc, argv);
    // The empty text keeps a null pointer away from %s when the arguments hold no long option.
    std::fprintf(out, "vlmsetup: unrecognized option '%s'\nTry 'vlmsetup --help'.\n",
                 word ? word : "");
}

void printUsage(std::FILE* out) {
    // One literal joined from many pieces, so each line needs its own \n. The limits it quotes,
    // such as 64 jobs or 2 MB, are plain text and must be edited by hand when the code that sets
    // them changes.
    std::fputs(
        "usage: vlmsetup [/b] [/m]      install from the master disks in this terminal\n"
        "       vlmsetup /?             print the configuration table (exit status 1)\n"
        "       vlmsetup --help | --version\n"
        "\n"
        "Switches (DOS style; the second or third character counts):\n"
        "  /b   write the screen through the video BIOS\n"
        "  /m   monochrome attributes\n"
        "  /?   the configuration table; so does any second argument\n"
        "\n"
        "Drives and disks:\n"
        "  VLMSETUP_DRIVE_<L>=DIR[:DIR...]  drive L is a host directory; several, separated\n"
        "                        by ':', are the disks of one drive (F12 changes disks). A\n"
        "                        disk may be a FAT12/16 disk image instead (a floppy image,\n"
        "                        IMD, TeleDisk, CopyQM, CFI, ApriDisk, or a hard-disk image:\n"
        "                        IMAGE@N for partition N), read in place and not written.\n"
        "  VLMSETUP_DRIVE_C=IMAGE[@N]  C: (or a later drive with that one disk) is a raw\n"
        "                        hard-disk or floppy image that the installer writes itself;\n"
        "                        the image takes the changes only when the run completes.\n"
        "  VLMSETUP_DRIVE_SIZE_<L>=BYTES  drive L is a disk of that capacity\n"
        "  Without any drive variable, A: is the working directory and C: is\n"
        "  ${XDG_DATA_HOME:-$HOME/.local/share}/vlmsetup/c.\n"
        "  TEMP, TMP, PATH, INIT  seen by the installer in DOS form (host directories inside a\n"
        "                        mapped drive become its DOS paths)\n"
        "  VLMSETUP_JOBS=N       expand N members at once (1 to 64; the default is the CPUs\n"
        "                        this process may run on, at most 8); each job holds at most\n"
        "                        8 members and 2 MB of their compressed data read ahead\n"
        "\n"
        "Without a terminal:\n"
        "  VLMSETUP_SCRIPT=FILE      run with the screen in memory and input from FILE\n"
        "  VLMSETUP_SCREEN_LOG=FILE  screen snapshots of a script run\n"
        "\n"
        "Keys: arrows, Tab, Enter, Escape (the exit question), Page Up/Down, Home, End and the\n"
        "mouse as on the PC; Ctrl-C is Ctrl-Break; F12 inserts the next disk.\n"
        "\n"
        "Long options: --help and --version; any other word beginning with '--' is a usage\n"
        "error. A lone '--' ends them: it and the words after it are read as DOS switches.\n"
        "\n"
        "Exit status: 0 after a completed installation; 1 after the configuration table, an\n"
        "abort or a fatal error; 2 when a script fails or the command line is not understood.\n"
        "See vlmsetup(1).\n",
        out);
}

void printVersion(std::FILE* out) {
    std::fprintf(out, "vlmsetup %s\n", VLM_PROGRAM_VERSION);
}

} // namespace vlm
