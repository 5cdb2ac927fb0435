/*
 * Tracks an open archive and its local copy through two stream pointers that may name the same
 * stream, and a path that is null when there is no copy. Adopting a copy joins the abort clean-up,
 * and the destructor leaves it before releasing what remains.
 */
#include "install/archive_in_hand.h"

#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "ui/console.h"
#include "ui/exits.h"

namespace vlm {

namespace {

void deleteLocalCopyStep(void* archive) {
    static_cast<ArchiveInHand*>(archive)->deleteLocalCopy();
}

} // namespace

ArchiveInHand::~ArchiveInHand() {
    removeAbortCleanUp(deleteLocalCopyStep, this);
    closeArchive();
    destroy(localCopyStream);
    localCopyStream = nullptr;
    if (localCopyPath) dos::removeFile(localCopyPath);
    release(localCopyPath);
    localCopyPath = nullptr;
}

void ArchiveInHand::closeArchive() {
    // With both pointers on one stream, leaving this one set would make the destructor destroy it
    // a second time.
    if (currentArchive == localCopyStream) localCopyStream = nullptr;
    destroy(currentArchive);
    currentArchive = nullptr;
}

void ArchiveInHand::adoptLocalCopy(char* path, Stream* stream) {
    localCopyPath = path;
    localCopyStream = stream;
    addAbortCleanUp(deleteLocalCopyStep, this);
}

void ArchiveInHand::removeLocalCopy() {
    if (!localCopyPath) return;
    dos::removeFile(localCopyPath);
    release(localCopyPath);
    localCopyPath = nullptr;
}

void ArchiveInHand::deleteLocalCopy() {
    if (!localCopyPath) return;
    if (localCopyStream) {
        // Cleared for the same reason: a later closeArchive must not destroy this stream again.
        if (currentArchive == localCopyStream) currentArchive = nullptr;
        destroy(localCopyStream);
        localCopyStream = nullptr;
    }
    if (dos::removeFile(localCopyPath) == 0) {
        consolePrintf("%s%s\n", kDeletedTemporaryText, localCopyPath);
        release(localCopyPath);
        localCopyPath = nullptr;
    } else {
        // The path stays set, so the destructor tries the removal once more.
        consolePrintf("%s%s\n", kNotDeletedTemporaryText, localCopyPath);
    }
}

} // namespace vlm
