// The four commands of vlmpack. Each returns the process exit status.
#pragma once

#include "install/lzhuf_encoder.h"

namespace vlm::pack {

int buildCommand(const char* manifestPath, const char* outDir, LzhufParse parse);
int listCommand(const char* archivePath);
int testCommand(const char* archivePath);
int extractCommand(const char* archivePath, const char* outDir);

} // namespace vlm::pack
