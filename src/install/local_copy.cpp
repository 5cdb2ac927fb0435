#include "install/local_copy.h"

namespace vlm {

char* localCopyPath = nullptr;
Stream* localCopyStream = nullptr;

} // namespace vlm
