// The four commands of vlmpack. Each returns the process exit status.
#pragma once

namespace vlm::pack {

int buildCommand(const char* manifestPath, const char* outDir);
int listCommand(const char* archivePath);
int testCommand(const char* archivePath);
int extractCommand(const char* archivePath, const char* outDir);

} // namespace vlm::pack
