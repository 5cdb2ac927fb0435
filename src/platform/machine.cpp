/*
 * Answers the processor question with a constant; nothing is probed.
 */
#include "platform/machine.h"

namespace vlm {

ProcessorClass processorClass() {
    return ProcessorClass::I80386;
}

} // namespace vlm
