/*
 * Keeps the running space estimate of a selection pass. figure previews what an option would add
 * and accept books it, both computing with the option's own bit already set. The shared part and
 * the debugger's processor part are charged once per pass, which the two pending flags record, so
 * startPass must come first.
 */
#include "options/option_estimate.h"

#include "options/option_table.h"

namespace vlm {

namespace {

constexpr int kConfirmBit = 12; // SEL_CONFIRMED

bool isPlatform(int bit) {
    return bit >= kFirstPlatformBit && bit <= kLastPlatformBit;
}
bool isAddOn(int bit) {
    return bit >= kFirstAddOnBit && bit <= kLastAddOnBit;
}

} // namespace

// All three are held by reference: the caller's objects change directly and must outlive this one.
OptionEstimate::OptionEstimate(std::uint32_t& selection, std::int32_t& requiredKb, BitSet& summary)
    : selection_(selection), requiredKb_(requiredKb), summary_(summary) {}

// The selection and the summary are not reset here; a new pass has to clear them separately.
void OptionEstimate::startPass() {
    requiredKb_ = BASE_KB;
    commonPending = true;
    debuggerPending = true;
}

// Changes nothing: t is the selection as it would be after a Yes.
std::int32_t OptionEstimate::figure(int bit) const {
    if (bit == kConfirmBit) return 0; // the final question has no figure
    const std::uint32_t t = selection_ | (std::uint32_t{1} << bit);
    std::int32_t amount = 0;
    if (isPlatform(bit)) {
        amount = platformAmount(kbTable, bit, t);
        // The shared part and the 16-bit compiler's processor parts come in together, with
        // the first Yes to row 1 or 3; once they are in, later rows do not show them again.
        if (commonPending && (t & (OPT_DOS16 | OPT_OS2))) amount += kbTable[0][0];
        if (commonPending && (t & OPT_DOS16)) amount += dos16ProcessorAmount(kbTable, t);
    } else if (isAddOn(bit)) {
        amount = addOnAmount(kbTable, bit, t);
    }
    if (debuggerPending && (t & OPT_DEBUGGER)) amount += debuggerProcessorAmount(kbTable, t);
    return amount;
}

void OptionEstimate::accept(int bit, OptionAnswer answer) {
    if (answer == OptionAnswer::No) return;
    // Set before the amounts are computed, so that they see the same bits as the preview did.
    selection_ |= std::uint32_t{1} << bit;
    if (isPlatform(bit)) {
        requiredKb_ += platformAmount(kbTable, bit, selection_);
        if (kbTable[0][bit - 1] != 0) summary_.add(static_cast<std::uint16_t>(bit + 1));
    } else if (isAddOn(bit)) {
        const std::int32_t amount = addOnAmount(kbTable, bit, selection_);
        requiredKb_ += amount;
        if (amount != 0) summary_.add(static_cast<std::uint16_t>(bit + 1));
    }
    if (answer == OptionAnswer::YesCommon && commonPending) {
        commonPending = false;
        selection_ |= SEL_COMMON;
        requiredKb_ += kbTable[0][0];
        if (selection_ & OPT_DOS16) requiredKb_ += dos16ProcessorAmount(kbTable, selection_);
    }
    // Charged for the selection as it stands now; bits added later do not change this amount.
    if (debuggerPending && (selection_ & OPT_DEBUGGER)) {
        debuggerPending = false;
        requiredKb_ += debuggerProcessorAmount(kbTable, selection_);
    }
}

} // namespace vlm
