/*
 * Pairs one path with one stream: adoption registers the deletion as abort clean-up, and deletion
 * returns at once while the path is null, so a further call after a success does nothing.
 */
#include "install/local_copy.h"

#include "install/current_archive.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "ui/console.h"
#include "ui/exits.h"

namespace vlm {

char* localCopyPath = nullptr;
Stream* localCopyStream = nullptr;

void adoptLocalCopy(char* path, Stream* stream) {
    localCopyPath = path;
    localCopyStream = stream;
    addAbortCleanUp(deleteLocalCopy);
}

void deleteLocalCopy() {
    if (!localCopyPath) return;
    if (localCopyStream) {
        // currentArchive may point to this same stream, so it is cleared before destroy would
        // leave it dangling.
        if (currentArchive == localCopyStream) currentArchive = nullptr;
        destroy(localCopyStream);
        localCopyStream = nullptr;
    }
    if (dos::removeFile(localCopyPath) == 0) {
        consolePrintf("%s%s\n", kDeletedTemporaryText, localCopyPath);
        release(localCopyPath);
        localCopyPath = nullptr;
    } else {
        consolePrintf("%s%s\n", kNotDeletedTemporaryText, localCopyPath);
    }
}

} // namespace vlm
