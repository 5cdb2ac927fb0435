// The running estimate of a selection pass: figures shown with the questions, the amounts
// added by the answers, the shared part and the debugger's processor parts counted once,
// and the summary highlights.
#include "options/option_estimate.h"

#include "options/option_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vlm::test {
namespace {

constexpr std::uint32_t kModels =
    SEL_MODEL_SMALL | SEL_MODEL_MEDIUM | SEL_MODEL_COMPACT | SEL_MODEL_LARGE | SEL_MODEL_VIRTUAL;
constexpr std::uint32_t kCpu8086 = 0;
constexpr std::uint32_t kCpu286 = SEL_CPU286;
constexpr std::uint32_t kCpu386 = SEL_CPU286 | SEL_CPU386;

class Pass {
  public:
    explicit Pass(std::uint32_t start) : selection(start), estimate(selection, required, summary) {
        estimate.startPass();
    }
    // Answers the question of bit as the dialogue does: only when its figure is non-zero.
    // Returns the figure.
    std::int32_t answer(int bit, bool yes) {
        const std::int32_t figure = estimate.figure(bit);
        if (figure == 0) return 0;
        OptionAnswer given = OptionAnswer::No;
        if (yes) given = (bit == 2 || bit == 4) ? OptionAnswer::YesCommon : OptionAnswer::Yes;
        estimate.accept(bit, given);
        return figure;
    }

    std::uint32_t selection;
    std::int32_t required = 0;
    BitSet16 summary{0};
    OptionEstimate estimate;
};

// Every answer sequence of the ten option rows, on every processor class, with no model,
// one model and all of them: after each answer the estimate is what the selection so far
// costs, and a Yes raises it by exactly the figure shown.
TEST(OptionEstimate, StaysEqualToTheSelectionCostAfterEveryAnswer) {
    for (std::uint32_t cpu : {kCpu8086, kCpu286, kCpu386}) {
        for (std::uint32_t models : {std::uint32_t{0}, SEL_MODEL_VIRTUAL, kModels}) {
            for (unsigned answers = 0; answers < (1u << kOptionCount); ++answers) {
                Pass pass(cpu | models);
                ASSERT_EQ(pass.required, BASE_KB);
                for (int bit = 2; bit <= 11; ++bit) {
                    const bool yes = answers & (1u << (bit - 2));
                    const std::int32_t before = pass.required;
                    const std::int32_t figure = pass.answer(bit, yes);
                    ASSERT_EQ(pass.required, selectionKb(pass.selection))
                        << "cpu " << cpu << " models " << models << " answers " << answers
                        << " bit " << bit;
                    if (!yes || figure == 0) {
                        ASSERT_EQ(pass.required, before);
                        continue;
                    }
                    ASSERT_EQ(pass.required - before, figure)
                        << "answers " << answers << " bit " << bit;
                }
                // The final question adds nothing.
                const std::int32_t before = pass.required;
                pass.estimate.accept(12, OptionAnswer::Yes);
                EXPECT_EQ(pass.required, before);
                EXPECT_TRUE(pass.selection & SEL_CONFIRMED);
            }
        }
    }
}

struct FigureCase {
    const char* name;
    std::uint32_t start; // processor and model bits
    std::int32_t dos16Figure;
};

class Dos16Figure : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Dos16Figure, CountsTheSharedPartModelsAndProcessorParts) {
    Pass pass(GetParam().start);
    EXPECT_EQ(pass.estimate.figure(2), GetParam().dos16Figure);
}

INSTANTIATE_TEST_SUITE_P(
    Processors, Dos16Figure,
    ::testing::Values(FigureCase{"i8086", kCpu8086, 1680 + 944},
                      FigureCase{"i8086Small", kCpu8086 | SEL_MODEL_SMALL, 1680 + 944 + 264},
                      FigureCase{"i286", kCpu286, 1680 + 944 + 1300},
                      FigureCase{"i386", kCpu386, 1680 + 944 + 1300 + 724},
                      FigureCase{"i386SmallLarge", kCpu386 | SEL_MODEL_SMALL | SEL_MODEL_LARGE,
                                 1680 + 944 + 1300 + 724 + 264 + 296},
                      FigureCase{"i386Virtual", kCpu386 | SEL_MODEL_VIRTUAL,
                                 1680 + 944 + 1300 + 724 + 304}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OptionEstimate, NoToDosThenYesToOs2AddsTheSharedPartWithoutTheDosProcessorParts) {
    Pass pass(kCpu386);
    pass.answer(2, false);
    EXPECT_EQ(pass.answer(3, false), 451);
    EXPECT_EQ(pass.answer(4, true), 1464 + 944);
    EXPECT_EQ(pass.required, BASE_KB + 1464 + 944);
    EXPECT_EQ(pass.selection & (SEL_COMMON | OPT_OS2), SEL_COMMON | OPT_OS2);
}

TEST(OptionEstimate, TheSharedPartIsCountedOnceForBothRows) {
    Pass pass(kCpu8086);
    pass.answer(2, true);
    EXPECT_FALSE(pass.estimate.commonPending);
    // The OS/2 figure no longer holds the shared part.
    EXPECT_EQ(pass.answer(4, true), 1464);
    EXPECT_EQ(pass.required, BASE_KB + 944 + 1680 + 1464);
}

TEST(OptionEstimate, DebuggerProcessorPartsComeWithoutTheDosCompiler) {
    Pass pass(kCpu286);
    EXPECT_EQ(pass.estimate.figure(8), 460 + 380);
    pass.answer(8, true);
    EXPECT_EQ(pass.required, BASE_KB + 460 + 380);
    EXPECT_FALSE(pass.estimate.debuggerPending);
    // Later figures do not repeat the processor parts.
    EXPECT_EQ(pass.estimate.figure(11), 864);
}

TEST(OptionEstimate, OnA386TheDebuggerAddsNoMoreThanOnA286) {
    Pass pass(kCpu386);
    EXPECT_EQ(pass.estimate.figure(8), 460 + 380);
}

TEST(OptionEstimate, AddOnFiguresIncludeTheChosenPlatformExtras) {
    Pass pass(kCpu8086);
    pass.answer(2, true); // DOS 16-bit: no extras in column 1
    pass.answer(3, true); // DOS 32-bit
    pass.answer(6, true); // Windows
    EXPECT_EQ(pass.estimate.figure(7), 1412 + 476 + 52);
    EXPECT_EQ(pass.estimate.figure(11), 864 + 2684);
}

TEST(OptionEstimate, TheMatrixLibraryHasNoFigure) {
    for (std::uint32_t start : {kCpu8086, kCpu386 | kModels | OPT_DOS16 | OPT_DOS32 | OPT_OS2 |
                                              OPT_EXTENDER286 | OPT_WINDOWS}) {
        Pass pass(start);
        EXPECT_EQ(pass.estimate.figure(10), 0);
    }
}

TEST(OptionEstimate, TheFinalQuestionHasNoFigure) {
    Pass pass(kCpu386 | kModels);
    EXPECT_EQ(pass.estimate.figure(12), 0);
}

TEST(OptionEstimate, AcceptedOptionsMarkTheirSummaryLines) {
    Pass pass(kCpu386);
    for (int bit = 2; bit <= 11; ++bit) pass.answer(bit, true);
    // Lines 4 to 13 are option bits 2 to 11 (summary bits 3 to 12); the matrix library
    // (bit 10, summary bit 11) adds nothing and was not asked. The heading lines and the
    // shared part stay plain.
    EXPECT_EQ(pass.summary.value(), 0x1FF8 & ~(1u << 11));
}

TEST(OptionEstimate, ANoLeavesSelectionEstimateAndSummaryAlone) {
    Pass pass(kCpu386 | SEL_MODEL_SMALL);
    pass.estimate.accept(2, OptionAnswer::No);
    EXPECT_EQ(pass.selection, kCpu386 | SEL_MODEL_SMALL);
    EXPECT_EQ(pass.required, BASE_KB);
    EXPECT_EQ(pass.summary.value(), 0);
    EXPECT_TRUE(pass.estimate.commonPending);
}

TEST(OptionEstimate, StartPassResetsEstimateAndPendingParts) {
    Pass pass(kCpu386);
    pass.answer(2, true);
    pass.answer(8, true);
    pass.estimate.startPass();
    EXPECT_EQ(pass.required, BASE_KB);
    EXPECT_TRUE(pass.estimate.commonPending);
    EXPECT_TRUE(pass.estimate.debuggerPending);
}

} // namespace
} // namespace vlm::test
