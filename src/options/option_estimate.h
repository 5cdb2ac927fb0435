// The running space estimate of one selection pass: the figure shown with each option
// question and the amounts added when an option is accepted. Kept apart from the screen so
// that the arithmetic can be checked for every answer sequence.
#pragma once

#include "containers/bitset.h"

#include <cstdint>

namespace vlm {

// The answer to one option question of the dialogue.
enum class OptionAnswer : std::uint8_t {
    No,
    Yes,
    YesCommon, // Yes to option rows 1 and 3, which bring in SEL_COMMON
};

class OptionEstimate {
  public:
    // Works on the pass's selection, the record's requiredKb and the summary highlights;
    // all three stay the caller's.
    OptionEstimate(std::uint32_t& selection, std::int32_t& requiredKb, BitSet& summary);

    // Start of a pass: the estimate back to BASE_KB, the shared part and the debugger's
    // processor parts still to be counted. The selection and the summary are the pass's
    // to clear.
    void startPass();

    // What the question for selection bit `bit` (2 to 12) states the option requires, for
    // the selection as it stands. An option whose figure is 0 is not asked; bit 12, the
    // final question, has no figure (0) and is always asked.
    std::int32_t figure(int bit) const;

    // Records a Yes for bit (2 to 12): sets the bit, adds its amount, marks its summary line
    // when the option adds something, and counts the shared part (YesCommon, once per pass)
    // and the debugger's processor parts (once per pass). A No changes nothing.
    void accept(int bit, OptionAnswer answer);

    bool commonPending = true;
    bool debuggerPending = true;

  private:
    std::uint32_t& selection_;
    std::int32_t& requiredKb_;
    BitSet& summary_;
};

} // namespace vlm
