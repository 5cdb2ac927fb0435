// Private to the DOS layer: the back end of a disk that is a host folder. Paths resolve on
// the host's files under the drive's directory (letter case ignored, links kept inside the
// drive); one object serves every folder disk, since the drive table holds their folders.
#pragma once

#include "platform/dos/dos_disk.h"

namespace vlm::dos::detail {

class FolderDisk : public Disk {
  public:
    Stream* openFile(const std::string& dosPath, const char* mode, bool createNew,
                     int* error) override;
    int removeFile(const std::string& dosPath, int* error) override;
    int renameFile(const std::string& from, const std::string& to) override;
    int replaceFile(const std::string& from, const std::string& to, int* error) override;
    int makeDirectory(const std::string& dosPath) override;
    bool throughLink(const std::string& dosPath) override;
    FilePlace filePlace(const std::string& dosPath, std::string* linkPath) override;
    int getFileTime(const std::string& dosPath, DateTime& out) override;
    int setFileTime(const std::string& dosPath, const DateTime& when) override;
    int findFirst(const std::string& dirPart, const std::string& namePart, unsigned attrib,
                  FindData& data) override;
    int findNext(FindData& data) override;
    bool present(int drive) override;
    std::uint32_t freeBytes(int drive) override;
    long clusterSize(int drive) override;
};

FolderDisk& folderDisk();

} // namespace vlm::dos::detail
