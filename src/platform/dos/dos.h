// The DOS file and disk services, realised on host directories and on disk images read in
// place: drive letters mapped by VLMSETUP_DRIVE_<L>, DOS paths resolved under them,
// directory searches, free space, file times, and the DOS-form view of the environment.
// Every path given here is a DOS path ("C:\VELMORA\BIN\X.EXE", "A:.\readme.z",
// "readme.z"); drive numbers are 1 for A.
#pragma once

#include "platform/date_time.h"
#include "platform/stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vlm::dos {

// ---- drives ----
// Reads the drive mappings from the environment. Called once at start; tests call it
// again after changing the environment.
void initDrives();
// What keeps the drives from being used as the environment sets them up, one text for each
// problem (empty when there is none): a VLMSETUP_DRIVE_SIZE_<L> that is no number of bytes,
// or a default C: whose folder has no existing directory to be made in (HOME unset, or
// HOME or XDG_DATA_HOME naming no directory), with how to set one.
std::vector<std::string> driveSetupProblems();
// Current drive number (1 = A), as the host working directory gives it.
int currentDrive();
// Current directory of a drive, DOS form without the drive ("\" or "\SUB\DIR").
std::string currentDirectory(int drive);
// True when the drive letter is mapped at all (an unmapped drive is invalid).
bool driveValid(int drive);
// True when the mapped drive has a disk in it (its host directory exists).
bool diskPresent(int drive);
// Free bytes on the drive, capped at 0x7FFFFFFF; 0 for an invalid drive or no disk.
std::uint32_t freeBytes(int drive);
// Bytes per cluster (the host block size, at most 32768), or -1 when the drive cannot
// be accessed.
long clusterSize(int drive);
// Number of disks of a multi-disk drive (1 for an ordinary drive, 0 when unmapped).
int diskCount(int drive);
// Inserts disk `index` (from 0) into a multi-disk drive.
void insertDisk(int drive, int index);
// Inserts the next disk (wrapping) into every drive that has several disks.
void insertNextDisks();

// The disk-change key and the script's `disk` command change disks only while the program
// asks for a disk (the next-disk prompt and its like): at any other moment an archive may
// be open or a disk half listed, and a disk changed under it would break the
// installation. While a DiskRequest lives, the program asks for a disk.
class DiskRequest {
  public:
    // Carries out the disk changes held until now (diskWhenAsked).
    DiskRequest();
    ~DiskRequest();
    DiskRequest(const DiskRequest&) = delete;
    DiskRequest& operator=(const DiskRequest&) = delete;
};
// True while a DiskRequest lives.
bool diskRequested();
// The disk-change key: inserts the next disks (insertNextDisks) and answers true while a
// disk is asked for; otherwise changes nothing and answers false (the caller beeps).
bool diskChangeKey();
// The script's `disk` command: insertNextDisks (index -1), or disk `index` (from 0) into
// every drive that has that many disks, at once while a disk is asked for, else held
// until the next DiskRequest begins.
void diskWhenAsked(int index);
// Host directory of the disk now in the drive: "" when unmapped, and for a disk that is an
// image file (its volume is read in place, nothing of it is on the host as files).
std::string hostRoot(int drive);
// True when the disk now in the drive is an image file that cannot be read (the drive then
// has no disk in it), with the image's host path and the reason ("a gzip-compressed file:
// expand it first (gunzip)"). The disk is looked at anew, so a replaced image is read again.
bool unreadableImage(int drive, std::string& imagePath, std::string& why);

// Disks that are image files of a hard disk are written through a work copy beside the
// image (see dos_image_disk.h): each image stays as it was until the end of a completed run,
// when this puts the changes of every such disk in its image's place, each image in one
// step. At every other end (an abort, a fatal error, a signal) the images stay as they were
// and their copies go. False with the reason (the image named) when an image could not take
// its changes; that image is as it was.
bool commitDisks(std::string& failure);

// ---- paths ----
// The host path of a DOS path (existing components matched regardless of letter case,
// "." and ".." resolved by name and never above the drive's root). Empty when the drive
// is invalid. Missing components are kept as spelled.
std::string hostPath(const std::string& dosPath);
// The DOS path of a host path that lies inside a mapped drive ("" when it lies in none).
std::string dosPathOf(const std::string& hostPath);

// ---- names ----
// Each component of a DOS path is read as DOS reads it: trailing dots and blanks dropped,
// the base cut to 8 characters and the extension to 3; a component with a character DOS
// refuses, or a device name (CON, NUL, LPT1, ...), names nothing (path not found).
// True when a component of code page 437 bytes is an 8.3 DOS name as it stands.
bool isDosName(const std::string& name);
// The host spelling of a name of code page 437 bytes: each byte from 0x80 up as its Unicode
// character in UTF-8, the others as they are.
std::string hostSpelling(const std::string& name);
// True when every backslash-separated component of a relative path names a file once read
// as DOS reads it (LONGNAME1.TXT does; CON, A<B.TXT and A.B.C do not).
bool namesFiles(const std::string& relativePath);

// ---- files ----
// DOS error codes that the file services report.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;       // a read-only file, a directory, a path through a link
constexpr int kInsufficientMemory = 8; // the stream's own storage could not be had
constexpr int kWriteProtected = 19;    // the critical-error handler gave up on the disk
constexpr int kNotSameDevice = 17;     // a rename from one drive to another
constexpr int kSharingViolation = 32;  // the file is open for reading
constexpr int kReadFault = 30;         // a file of an image that cannot be read (a broken chain)
constexpr int kFileExists = 80;

// Opens a file as Stream::openHost does (modes "rb", "wb", "r+b", "rt", "wt", ...).
// A missing disk or a write-protected disk goes to the critical-error hook first; a file
// that is itself read-only fails plainly (access denied). Creating ("w") replaces an
// existing file by a new one (the old entry is removed, never written through another of
// its names) and fails with a sharing violation while that file is open for reading.
// Nothing is written through a symbolic link. Writes to a drive of set capacity fail when
// the capacity is reached. On failure *error (when given) receives the DOS error code.
Stream* openFile(const std::string& dosPath, const char* mode, int* error = nullptr);
// 0 on success, -1 on failure (*error as for openFile). A read-only file or one open for
// reading is not removed.
int removeFile(const std::string& dosPath, int* error = nullptr);
// DOS's rename: never replaces an existing name; 0 or -1.
int renameFile(const std::string& from, const std::string& to);
// Creates a file for writing under a name that must be new (DOS's create-new): fails with
// kFileExists when any entry has the name, otherwise as openFile with "wb" does.
Stream* createNewFile(const std::string& dosPath, int* error = nullptr);
// Puts the complete file `from` in the place of the file `to` in one step, so that at no
// moment is there no file of that name (DOS's rename never replaces, so this is the host's
// own operation). A `to` that exists keeps its entry's spelling, and its permissions pass to
// the new file; another name of the old file (a hard link) keeps the old bytes. A missing
// `to` is made as spelled. 0 on success, -1 on failure (*error as for openFile): a path
// through a symbolic link, a `to` that is a directory or another entry that is no file, one
// that is read-only (access denied) or open for reading (sharing violation), or two drives
// (not the same device). A disk that refuses the change goes to the critical-error hook
// first.
int replaceFile(const std::string& from, const std::string& to, int* error = nullptr);
// 0 on success, otherwise the DOS error code: 5 access denied (also: the directory is
// there), 80 the name exists, 3 path not found.
int makeDirectory(const std::string& dosPath);
// True when an existing component of the path is a symbolic link on the host (one leading
// inside the drive or out of it): nothing is written there.
bool throughLink(const std::string& dosPath);
// What stands at the place of a file that is to be made or replaced there.
enum class FilePlace {
    Free,     // nothing: the file can be made (its missing directories first)
    File,     // a file that a new one may replace
    ReadOnly, // a file that is itself read-only (access denied)
    InUse,    // a file the program has open for reading (sharing violation)
    NotAFile, // a directory, or a host entry that is no file to DOS
    Link,     // the file, or an existing directory on its way, is a symbolic link
};
// Looks without asking the critical-error handler; a path that cannot be reached (an
// invalid drive, no disk) is Free, and making the file there fails as it would. For Link,
// *linkPath (when given) receives the path up to and with the component that is a link,
// spelled as in dosPath.
FilePlace filePlace(const std::string& dosPath, std::string* linkPath = nullptr);
// Size of a file found by directory search (hidden and system files included), -1 if none.
long long fileSizeBySearch(const std::string& dosPath);

// DOS local date and time of a file's last change.
using DateTime = vlm::DateTime;
// 0 on success, -1 when the file is not there.
int getFileTime(const std::string& dosPath, DateTime& out);
int setFileTime(const std::string& dosPath, const DateTime& when);

// ---- directory search ----
// Attribute bits of a search: normal files are always found; these add more.
constexpr unsigned kAttrHidden = 0x02;
constexpr unsigned kAttrSystem = 0x04;
constexpr unsigned kAttrDirectory = 0x10;

struct FindData {
    char name[13] = {};  // the name as found on the disk, 8.3, code page 437
    unsigned attrib = 0; // kAttrDirectory for a directory
    long long size = 0;
    // search state: the sorted matches and the next one to hand out
    std::string pattern;
    unsigned wanted = 0;
    std::size_t next = 0;
    std::string matches; // NUL-separated pairs of DOS name and host name, sorted
    int drive = 0;       // the drive searched, and the host directory of its disk then
    std::string root;
};
// Finds the first entry matching a pattern such as "A:*.vlm" or "C:\DIR\*.*"; names
// match the DOS way, ignoring case, and come sorted by name. 0 when found, -1 when not.
// A search goes on over the disk it started on: while the searched directory is missing
// the disk is not in the drive (the critical-error question; Retry goes on), and once
// another disk is in the drive the search has ended.
int findFirst(const std::string& pattern, unsigned attrib, FindData& data);
int findNext(FindData& data);

// ---- environment in DOS form ----
// TEMP, TMP, PATH and INIT as the program sees them; nullopt-like "" with found=false.
// Returns true and sets value when the variable is set and has a DOS form.
bool getEnv(const char* name, std::string& value);

// ---- critical errors ----
enum class CriticalAction { Ignore = 0, Retry = 1, Abort = 2 };
// NoDisk: no disk in the drive, or an image that cannot be read; ReadFault: a file of a disk
// that cannot be read (a sector that cannot be read, a broken cluster chain).
enum class CriticalKind { NoDisk, WriteProtected, Device, ReadFault };
struct CriticalError {
    CriticalKind kind;
    int drive; // 1 = A
    // For a disk that is an image: the image's file name and why it (or the file) cannot be
    // read ("" for other disks).
    std::string disk = {};
    std::string why = {};
};
using CriticalHandler = CriticalAction (*)(const CriticalError&);
// Installs the handler that answers critical errors; nullptr puts back the default,
// which answers Ignore. Returns the previous handler.
CriticalHandler setCriticalHandler(CriticalHandler handler);
// While one lives, an operation that would ask the handler (no disk, a disk that refuses
// a change) fails plainly instead, as after Ignore, without a question: for attempts that
// have a fall-back of their own, such as the local copy of an archive.
class PlainDiskErrors {
  public:
    PlainDiskErrors();
    ~PlainDiskErrors();
    PlainDiskErrors(const PlainDiskErrors&) = delete;
    PlainDiskErrors& operator=(const PlainDiskErrors&) = delete;
};

} // namespace vlm::dos
