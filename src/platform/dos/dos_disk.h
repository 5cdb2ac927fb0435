// Private to the DOS layer: the disk in a drive as a back end. A drive's disk is a host
// folder (the host's files under the drive's directory) or a FAT volume read in place from
// an image file. The DOS services find the drive of a path and hand the path to the back end
// of the disk now in that drive, which resolves it on its disk and does the work there.
#pragma once

#include "platform/dos/dos.h"

#include <cstdint>
#include <string>

namespace vlm::dos::detail {

class Disk {
  public:
    virtual ~Disk() = default;

    // The file services of dos.h, for a path on the disk's drive.
    virtual Stream* openFile(const std::string& dosPath, const char* mode, bool createNew,
                             int* error) = 0;
    virtual int removeFile(const std::string& dosPath, int* error) = 0;
    virtual int renameFile(const std::string& from, const std::string& to) = 0;
    virtual int replaceFile(const std::string& from, const std::string& to, int* error) = 0;
    virtual int makeDirectory(const std::string& dosPath) = 0;
    virtual bool throughLink(const std::string& dosPath) = 0;
    virtual FilePlace filePlace(const std::string& dosPath, std::string* linkPath) = 0;
    virtual int getFileTime(const std::string& dosPath, DateTime& out) = 0;
    virtual int setFileTime(const std::string& dosPath, const DateTime& when) = 0;

    // Directory searches: the directory (a DOS path that may be "" or "X:") and the name
    // pattern split apart; FindData keeps what the next match needs.
    virtual int findFirst(const std::string& dirPart, const std::string& namePart, unsigned attrib,
                          FindData& data) = 0;
    virtual int findNext(FindData& data) = 0;

    // Whether the disk is in the drive now (asking nothing), and its room.
    virtual bool present(int drive) = 0;
    virtual std::uint32_t freeBytes(int drive) = 0;
    virtual long clusterSize(int drive) = 0;
};

// The back end of the disk now in a drive: the image's when the disk is an image file, the
// folder back end otherwise (also for a drive that is not mapped, where it fails plainly).
Disk& diskOf(int drive);
// The same for the drive a DOS path names ("X:..." or the current drive).
Disk& diskOf(const std::string& dosPath);
// The drive a DOS path names.
int driveOf(const std::string& dosPath);

} // namespace vlm::dos::detail
