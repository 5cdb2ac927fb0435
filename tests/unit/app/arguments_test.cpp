/*
 * Checks two small pure functions against tables: parseArguments, which turns the command line
 * into three flags, and formatVersionText, which writes a 16-bit version number as text. The
 * version test then goes through all 65536 values to show that the text fits its buffer.
 */
#include "app/arguments.h"
#include "app/version.h"
#include "archive/version_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One command line and the flags it must give. The cases show that '?' counts in the first two
// positions of the first argument, b and m in the second and third, and that two or more arguments
// ask for the table by themselves.
struct ArgumentCase {
    std::vector<const char*> args; // after the program name
    bool table, bios, mono;
};

TEST(CommandLine, ArgumentForms) {
    const ArgumentCase cases[] = {
        {{}, false, false, false},
        {{"?"}, true, false, false},
        {{"/?"}, true, false, false},
        {{"/x?"}, false, false, false}, // question mark in third position
        {{"/b", "x"}, true, true, false},
        {{"a", "b", "c"}, true, false, false},
        {{"/b"}, false, true, false},
        {{"-b"}, false, true, false},
        {{"/mb"}, false, true, true},
        {{"/bm"}, false, true, true},
        {{"/m"}, false, false, true},
        {{"/B"}, false, false, false}, // letters are case-sensitive
        {{"/M"}, false, false, false},
        {{"b"}, false, false, false}, // the first character is never tested
        {{"m"}, false, false, false},
        {{"/xxb"}, false, false, false}, // fourth position
        {{""}, false, false, false},
        {{"?b"}, true, true, false},
    };
    for (const auto& c : cases) {
        // The list has no null pointer after its last entry, so the parser must go by the count;
        // with no arguments that count is 1.
        std::vector<const char*> argv{"vlmsetup"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        vlm::CommandLine line = vlm::parseArguments(int(argv.size()), argv.data());
        std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(line.showConfiguration, c.table) << shown;
        EXPECT_EQ(line.useBios, c.bios) << shown;
        EXPECT_EQ(line.monochrome, c.mono) << shown;
    }
}

TEST(VersionText, ExamplesAndTheWholeRange) {
    // The last three digits give the number and the thousands the suffix: 23300 splits into 300,
    // "3.00", and 23 = 4 * 5 + 3, where remainder 3 gives 'r' and quotient 5 the digit. Some
    // literals are split because a hex escape would swallow the digit after it.
    const struct {
        unsigned value;
        const char* text;
    } cases[] = {
        {23300, "3.00r5"},
        {300, "3.00\xE0"
              "0"},
        {7300, "3.00r1"},
        {23005, "5.r5"},
        {0, "0.\xE0"
            "0"},
        {1000, "0.\xE1"
               "0"},
        {2999, "9.99\x9F"
               "0"},
        {32767, "7.67\xE0"
                "8"},
        {32768, "7.68\xE0"
                "8"},
        {65535, "5.35\xE1"
                "16"},
    };
    for (const auto& c : cases) {
        // Four spare bytes filled with '#' make a write just past the allowed size visible.
        char text[vlm::kVersionTextSize + 4];
        std::memset(text, '#', sizeof text);
        vlm::formatVersionText(static_cast<std::uint16_t>(c.value), text);
        EXPECT_STREQ(text, c.text) << c.value;
        // Never more than the 10-byte buffer, terminator included.
        EXPECT_LT(std::strlen(text), std::size_t(vlm::kVersionTextSize)) << c.value;
        EXPECT_EQ(text[vlm::kVersionTextSize], '#');
    }
    // The counter is wider than 16 bits, as a 16-bit one would wrap to 0 and never end the loop.
    for (unsigned v = 0; v <= 0xFFFF; ++v) {
        char text[vlm::kVersionTextSize];
        vlm::formatVersionText(static_cast<std::uint16_t>(v), text);
        // ASSERT stops at the first bad value, where EXPECT could report thousands.
        ASSERT_LT(std::strlen(text), std::size_t(vlm::kVersionTextSize)) << v;
    }
}

} // namespace
