#include "install/current_archive.h"

namespace vlm {

Stream* currentArchive = nullptr;

} // namespace vlm
