// Facts about the machine that the installer asks for.
#pragma once

namespace vlm {

enum class ProcessorClass { I8086 = 0, I80286 = 1, I80386 = 2 };

// The processor class; this machine is always an 80386 or later.
ProcessorClass processorClass();

} // namespace vlm
