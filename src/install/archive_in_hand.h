// The archive that the installation loop has open and its local copy: the loop opens,
// copies and closes it, extraction reads it. Every abort (the exit question's yes, the
// checksum questions' yes, the critical-error handler's Abort, a stop from the host), every
// fatal error and the out-of-memory stop delete the local copy and name it on the console,
// also when it cannot be deleted: the object joins the abort clean-up of ui/exits.h while it
// has a copy, and leaves it when it goes.
#pragma once

#include "platform/stream.h"

#include <cstdint>

namespace vlm {

// The lines that name a temporary file at an abort, each followed by its path.
inline constexpr const char* kDeletedTemporaryText = "\nDeleted temporary file ";
inline constexpr const char* kNotDeletedTemporaryText = "\nUnable to delete temporary file ";

class ArchiveInHand {
  public:
    ArchiveInHand() = default;
    // Closes what is open and removes a local copy that is still there (quietly).
    ~ArchiveInHand();
    ArchiveInHand(const ArchiveInHand&) = delete;
    ArchiveInHand& operator=(const ArchiveInHand&) = delete;

    // Closes currentArchive (and forgets the copy's stream when it was that one).
    void closeArchive();
    // Takes path (from vlm::allocate) and stream (from dos::openFile, or nullptr) as the
    // local copy and joins the abort clean-up.
    void adoptLocalCopy(char* path, Stream* stream);
    // The copy is done with: its file is removed and its path given back, quietly. Its
    // stream must be closed already.
    void removeLocalCopy();
    // The abort clean-up: closes and deletes the local copy, naming it on the console
    // ("Deleted temporary file" and the path, or "Unable to delete temporary file" and the
    // path, which is then kept).
    void deleteLocalCopy();

    // The open archive: the floppy's file, or the local copy.
    Stream* currentArchive = nullptr;
    // Length of the floppy's file, also while the local copy is read.
    std::uint32_t currentArchiveSize = 0;
    // Option mask of the archive being installed; bit 0: it installs into the Windows
    // directory (and its directories stay out of the tree).
    std::uint32_t archiveOptionMask = 0;
    // 1 while currentArchive is the local copy.
    std::uint16_t localCopyInUse = 0;
    // DOS path of the local copy (from vlm::allocate), or nullptr when there is none.
    char* localCopyPath = nullptr;
    // The open stream of the local copy, or nullptr whenever none is open.
    Stream* localCopyStream = nullptr;
};

} // namespace vlm
