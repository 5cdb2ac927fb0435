// The check of a typed DOS path: splits it into drive, directory, 8-character name and
// 3-character extension, checks each part against the DOS limits and a set of forbidden
// characters, and answers 0 or a numbered reason.
#pragma once

#include <cstdint>

namespace vlm {

// Answers of parse and setParts.
constexpr int kPathAccepted = 0;
constexpr int kPathNoMemory = 8;
constexpr int kPathBadDrive = 340;           // drive letter outside A to Z
constexpr int kPathMisplacedColon = 341;     // a colon elsewhere than in the second position
constexpr int kPathDirectoryTooLong = 342;   // directory longer than 64 characters
constexpr int kPathComponentTooLong = 343;   // last directory component longer than 12
constexpr int kPathNameTooLong = 344;        // name longer than 8 characters
constexpr int kPathExtensionTooLong = 345;   // extension longer than 3 characters
constexpr int kPathForbiddenCharacter = 346; // a forbidden character, or two backslashes in a row
constexpr int kPathNoName = 347;             // no text, or no name

// Characters not allowed in name, extension and directory unless the caller gives its own:
// blank * + = [ ] : ; " , . ? /
inline constexpr const char* kDefaultForbidden = " *+=[]:;\",.?/";

constexpr int kMaxDirectoryLength = 64;
constexpr int kMaxComponentLength = 12;
constexpr int kMaxNameLength = 8;
constexpr int kMaxExtensionLength = 3;

class PathName {
  public:
    // All parts empty, the default forbidden set, no texts held.
    PathName();
    // The given forbidden set (nullptr: the default); a text given is parsed at once, and a
    // parse that runs out of memory leaves status 8. The set must outlive the object.
    PathName(const char* text, const char* forbiddenSet);
    // Copies duplicate the held texts; a copy that cannot be made sets status 8.
    PathName(const PathName& other);
    PathName& operator=(const PathName& other);
    // Gives the held texts back.
    ~PathName();

    // Splits and checks text, storing the parts as it goes; answers 0 or an error code.
    int parse(const char* text);
    // Checks and stores the given parts. nullptr means "not given": with keep 0 the stored
    // part is cleared, with keep 1 it stays. An empty text given clears the part. drive 0
    // means not given.
    int setParts(char drive, const char* dir, const char* name, const char* ext, int keep);
    // Rebuilds fullPath from the parts: drive and colon (when there is a drive), directory,
    // a backslash (unless the directory already ends in one), name, and a full stop with the
    // extension when there is one. nullptr with status 8 when out of memory.
    const char* buildFullPath();
    // Gives fullPath and directory back now; the object stays usable.
    void releaseTexts();

    std::uint16_t status = 0;
    char* fullPath = nullptr;
    char* directory = nullptr; // upper-cased, or none
    const char* forbidden = kDefaultForbidden;
    char drive = 0; // upper-case letter, or 0
    char name[kMaxNameLength + 1] = {};
    char extension[kMaxExtensionLength + 1] = {};

  private:
    void copyFrom(const PathName& other);
    int checkDirectory(const char* dir);
};

} // namespace vlm
