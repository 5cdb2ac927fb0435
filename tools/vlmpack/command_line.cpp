/*
 * Turns argv into an Invocation, or into a request for help, the version or a usage error, and
 * prints the usage texts. A Reader walks the words once, applying options as they come and setting
 * the rest aside as the command and its operands. Checks that need the command wait until the walk
 * has ended, because an option may stand before the command it belongs to. The tables of options
 * and commands drive both stages, so names, values and permitted combinations are settled there.
 * The first error, help or version request met ends the walk at once.
 */
#include "command_line.h"

#include "images.h"

#include <cstring>
#include <optional>

namespace vlm::pack {

namespace {

// Ties a row of kOptions to its case in Reader::apply; a new option needs an enumerator, a row and
// a case.
enum class Option {
    Help,
    Version,
    Quiet,
    Verbose,
    Fast,
    Best,
    Images,
    AllowIncomplete,
    Force,
    Jobs
};

// One bit per command, so a set of commands fits in one mask: Build is 1 and gives 2, Extract is 4
// and gives 16. Command::None would give 1, which is in no option's mask.
constexpr unsigned bit(Command c) {
    return 1u << static_cast<unsigned>(c);
}
constexpr unsigned kEveryCommand =
    bit(Command::Build) | bit(Command::List) | bit(Command::Test) | bit(Command::Extract);

struct OptionSpec {
    const char* name;  // the long name without "--"
    char shortName;    // 0 for none
    bool takesValue;   // --name=VALUE or --name VALUE
    unsigned commands; // the commands it goes with
    Option option;
};

// The long and short readers both search this table by exact name, so abbreviations such as --verb
// are not recognized. Reader keeps pointers to these rows.
constexpr OptionSpec kOptions[] = {
    {"help", 'h', false, kEveryCommand, Option::Help},
    {"version", 'V', false, kEveryCommand, Option::Version},
    {"quiet", 'q', false, kEveryCommand, Option::Quiet},
    {"verbose", 'v', false, kEveryCommand, Option::Verbose},
    {"fast", 0, false, bit(Command::Build), Option::Fast},
    {"best", 0, false, bit(Command::Build), Option::Best},
    {"images", 0, true, bit(Command::Build), Option::Images},
    {"allow-incomplete", 0, false, bit(Command::Build), Option::AllowIncomplete},
    {"force", 'f', false, bit(Command::Build) | bit(Command::Extract), Option::Force},
    {"jobs", 'j', true, bit(Command::Build) | bit(Command::Test) | bit(Command::Extract),
     Option::Jobs},
};

// A job count: a plain decimal number from 1 to kMaxJobs; 0 when the text is none.
unsigned jobCount(const std::string& text) {
    // Four digits at most keep the sum at 9999 or below, so it cannot overflow. Leading zeros
    // count towards the length: "0256" is 256, but "00256" is refused.
    if (text.empty() || text.size() > 4) return 0;
    unsigned n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    // Zero doubles as the failure value, so the text "0" is refused in the same way as "abc" or
    // "257".
    return n <= kMaxJobs ? n : 0;
}

struct CommandSpec {
    const char* word;
    Command command;
    // The names of the operands, in order; a command with a last name ending in "..."
    // takes any number of them from there on.
    std::vector<const char*> operands;
};

// Built on the first call and kept for the life of the program, so the pointers and references
// that finish takes into it stay valid. Each command needs at least one operand name, since finish
// looks at the last one.
const std::vector<CommandSpec>& commands() {
    static const std::vector<CommandSpec> specs = {
        {"build", Command::Build, {"MANIFEST", "OUTDIR"}},
        {"list", Command::List, {"ARCHIVE or IMAGE"}},
        {"test", Command::Test, {"ARCHIVE or DISK..."}},
        {"extract", Command::Extract, {"ARCHIVE or IMAGE", "DIR"}},
    };
    return specs;
}

// An option as it was given, for the checks that need the command.
struct Given {
    // Points into kOptions, which outlives the Reader.
    const OptionSpec* spec;
    std::string spelled; // "--best" or "-f"
};

class Reader {
  public:
    Reader(Invocation& invocation, std::string& error) : in_(invocation), error_(error) {}

    // Starts at 1 to pass over the program name. The option readers get i by reference and move it
    // on when they take the next word as a value, so that word is not read again here.
    Parsed read(int argc, const char* const* argv) {
        bool optionsEnded = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i] ? argv[i] : "";
            std::optional<Parsed> stop;
            // The empty test must come before arg[0] is looked at for a dash. A lone "-" and an
            // empty word are operands, and after "--" so is everything, including a second "--".
            if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
                words_.push_back(arg);
            } else if (arg == "--") {
                optionsEnded = true;
            } else if (arg.compare(0, 2, "--") == 0) {
                stop = longOption(arg, i, argc, argv);
            } else {
                stop = shortOptions(arg, i, argc, argv);
            }
            // An empty result means carry on. Help stops here before later words are seen, so
            // "--help --bogus" gives help while "--bogus --help" gives an error.
            if (stop) return *stop;
        }
        return finish();
    }

  private:
    Parsed fail(const std::string& why) {
        error_ = why;
        return Parsed::UsageError;
    }

    std::optional<Parsed> longOption(const std::string& arg, int& i, int argc,
                                     const char* const* argv) {
        const std::size_t equals = arg.find('=');
        // For "--jobs=4" the equals sign is at 6, so the name is the 4 characters from 2 on,
        // "jobs", and the value starts at 7. With no equals sign the name runs to the end.
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : kOptions)
            if (name == s.name) spec = &s;
        if (!spec) return fail("unrecognized option '--" + name + "'");
        std::string value;
        if (equals != std::string::npos) {
            if (!spec->takesValue) return fail("option '--" + name + "' doesn't allow an argument");
            value = arg.substr(equals + 1);
        } else if (spec->takesValue) {
            if (i + 1 >= argc || !argv[i + 1])
                return fail("option '--" + name + "' requires an argument");
            // The next word is taken whatever it looks like, even one that starts with a dash:
            // "--jobs --best" gives the value "--best", which apply then refuses.
            value = argv[++i];
        }
        return apply(*spec, "--" + name, value);
    }

    // A short option that takes a value takes the rest of its word (-j4, -qj4), or else
    // the next word (-j 4).
    std::optional<Parsed> shortOptions(const std::string& arg, int& i, int argc,
                                       const char* const* argv) {
        for (std::size_t k = 1; k < arg.size(); ++k) {
            const OptionSpec* spec = nullptr;
            for (const OptionSpec& s : kOptions)
                if (s.shortName != 0 && s.shortName == arg[k]) spec = &s;
            if (!spec) return fail(std::string("invalid option -- '") + arg[k] + "'");
            std::string value;
            if (spec->takesValue) {
                if (k + 1 < arg.size()) {
                    value = arg.substr(k + 1);
                } else {
                    if (i + 1 >= argc || !argv[i + 1])
                        return fail(std::string("option requires an argument -- '") + arg[k] + "'");
                    value = argv[++i];
                }
                // The value used up the rest of the word, so this ends the loop after apply. In
                // "-qj4", q is applied at 1, then j at 2 takes "4". From here on arg[k] no longer
                // names the option, which is why the next line uses shortName.
                k = arg.size();
            }
            if (auto stop = apply(*spec, std::string("-") + spec->shortName, value)) return stop;
        }
        return std::nullopt;
    }

    // Shared by both option readers; an empty result means the option was accepted. A repeated
    // --images or --jobs overwrites the earlier value, so the last one wins, but a bad value stops
    // the reading even if a good one follows.
    std::optional<Parsed> apply(const OptionSpec& spec, const std::string& spelled,
                                const std::string& value) {
        // Recorded as typed, without the value, so that a later complaint in finish can name "-f"
        // or "--force" as the user wrote it.
        given_.push_back({&spec, spelled});
        switch (spec.option) {
        case Option::Help:
            return Parsed::Help;
        case Option::Version:
            return Parsed::Version;
        case Option::Quiet:
            quiet_ = true;
            break;
        case Option::Verbose:
            verbose_ = true;
            break;
        case Option::Fast:
            fast_ = true;
            break;
        case Option::Best:
            best_ = true;
            break;
        case Option::Images:
            // Zero in imageKb otherwise means that no images were asked for, so a refused size has
            // to end the parse rather than pass as that.
            in_.imageKb = imageSizeKb(value.c_str());
            if (in_.imageKb == 0)
                return fail(value + " is no floppy image size (360, 720, 1200, 1440 or 2880)");
            break;
        case Option::AllowIncomplete:
            in_.allowIncomplete = true;
            break;
        case Option::Force:
            in_.force = true;
            break;
        case Option::Jobs:
            in_.jobs = jobCount(value);
            if (in_.jobs == 0)
                return fail(value + " is no job count (1 to " + std::to_string(kMaxJobs) + ")");
            break;
        }
        return std::nullopt;
    }

    // Runs once all words are read. The order of the checks decides which error is reported when
    // several apply: the command word, then options against the command, then conflicting options,
    // then the operand count.
    Parsed finish() {
        if (words_.empty()) return fail("missing command");
        const std::string& word = words_.front();
        // Tested before the option and operand checks, so "help" succeeds whatever words or
        // accepted options come with it.
        if (word == "help") return Parsed::Help;
        const CommandSpec* command = nullptr;
        for (const CommandSpec& c : commands())
            if (word == c.word) command = &c;
        if (!command) return fail("unknown command '" + word + "'");
        in_.command = command->command;
        // For example, "--best list X" is refused here, as the mask of --best holds Build alone.
        for (const Given& g : given_)
            if (!(g.spec->commands & bit(command->command)))
                return fail("option '" + g.spelled + "' does not go with the " + word + " command");
        if (fast_ && best_) return fail("--fast and --best cannot be used together");
        if (quiet_ && verbose_) return fail("--quiet and --verbose cannot be used together");
        // At most one of the two flags is set by now. They are kept apart from in_.parse because a
        // single field would hide that both had been given.
        in_.parse = best_ ? LzhufParse::Best : fast_ ? LzhufParse::Fast : kDefaultParse;
        in_.verbosity = quiet_     ? Verbosity::Quiet
                        : verbose_ ? Verbosity::Verbose
                                   : Verbosity::Normal;
        in_.operands.assign(words_.begin() + 1, words_.end());

        const std::vector<const char*>& names = command->operands;
        const bool many = std::strstr(names.back(), "...") != nullptr;
        // The operands present fill the names from the left, so the first name without one is
        // reported: "build M" has one operand, and names[1] gives "missing OUTDIR".
        if (in_.operands.size() < names.size()) {
            std::string missing = names[in_.operands.size()];
            // Cuts the three dots, leaving "ARCHIVE or DISK". This relies on the repeating name
            // being the command's single operand, as it is for test; an earlier name would lose
            // its last three letters.
            if (many) missing = missing.substr(0, missing.size() - 3);
            return fail("missing " + missing);
        }
        if (!many && in_.operands.size() > names.size())
            return fail("extra operand '" + in_.operands[names.size()] + "'");
        return Parsed::Run;
    }

    Invocation& in_;
    std::string& error_;
    std::vector<std::string> words_; // the command word and the operands
    std::vector<Given> given_;
    bool quiet_ = false, verbose_ = false, fast_ = false, best_ = false;
};

} // namespace

// Both outputs are reset first, so nothing survives from an earlier call. The invocation is
// complete only when the result is Parsed::Run; with other results it may be partly filled. The
// error text is set only for Parsed::UsageError.
Parsed parseCommandLine(int argc, const char* const* argv, Invocation& invocation,
                        std::string& error) {
    invocation = Invocation{};
    error.clear();
    return Reader(invocation, error).read(argc, argv);
}

// The limits and image sizes in this text are written out by hand, so a change to kMaxJobs,
// kOptions or commands() has to be repeated here.
void printUsage(std::FILE* out) {
    std::fputs(
        "usage: vlmpack build [OPTION]... MANIFEST OUTDIR\n"
        "                                  build the master disks OUTDIR/disk1, ...\n"
        "       vlmpack list ARCHIVE|IMAGE  show the archive header and its members (of each\n"
        "                                  archive of an image)\n"
        "       vlmpack test ARCHIVE        check every sum and expand every member\n"
        "       vlmpack test DISK ...       check a whole disk set (disk directories or\n"
        "                                  images): every archive, the readme archive, the\n"
        "                                  archive numbers and option masks against the\n"
        "                                  installer's archive table, member names, version\n"
        "                                  stamps and free room\n"
        "       vlmpack extract [--force] ARCHIVE|IMAGE DIR\n"
        "                                  expand the members into DIR\n"
        "       vlmpack --help | --version\n"
        "Options and operands may come in any order; '--' ends the options.\n"
        "  -h, --help     this text               -V, --version  the program's version\n"
        "  -q, --quiet    errors and problems only, no progress display\n"
        "  -v, --verbose  also each member as it is built, tested or expanded\n"
        "build options:\n"
        "  --fast         greedy parse: the longest match at every step (the default)\n"
        "  --best         the cheapest parse under the adaptive code: smaller archives,\n"
        "                 several times the encoding time\n"
        "  --images=SIZE  also OUTDIR/disk1.img, ... as FAT12 floppy images of SIZE KB (360,\n"
        "                 720, 1200, 1440 or 2880), written by vlmpack's own FAT writer\n"
        "  --allow-incomplete  keep a set the installer cannot finish (a partial set on\n"
        "                 purpose): its problems are warnings\n"
        "  -f, --force    replace an OUTDIR that exists and is not empty\n"
        "  -j, --jobs=N   compress N members at once (1 to 256; the default is the number\n"
        "                 of CPUs this process may run on); the disks are the same\n"
        "test and extract options:\n"
        "  -j, --jobs=N   expand N members at once (1 to 256, at most 64 used; the default\n"
        "                 is the number of CPUs this process may run on, at most 8); what\n"
        "                 is printed and written is the same. Each job holds at most 8\n"
        "                 members and 2 MB of compressed data read ahead\n"
        "extract options:\n"
        "  -f, --force    replace files that exist in DIR\n"
        "The disk set is built beside OUTDIR and put in its place only when it is complete\n"
        "and checked. Exit status: 0 when all is sound, 1 when a problem was found, 2 when\n"
        "the command line was not understood. See vlmpack(1).\n",
        out);
}

void printUsageError(std::FILE* out, const std::string& error) {
    // The error can contain words from the command line, so it is passed as an argument to %s and
    // a percent sign in it is printed as it stands.
    std::fprintf(out, "vlmpack: %s\nTry 'vlmpack --help'.\n", error.c_str());
}

} // namespace vlm::pack
