// The tree of the directories the installation has written into, below the destination
// directory, and its drawing as text lines with line-drawing characters in the install
// display; and makePath, which creates the missing directories of a path.
#pragma once

#include <cstdint>

namespace vlm {

class InstallDisplay;

// Longest text of a node name, and its storage with the terminator.
constexpr int kDirNameBytes = 14;

// One directory of the tree.
struct DirTree {
    char name[kDirNameBytes] = {}; // one path component, or the root text
    DirTree** children = nullptr;  // in order of first recording, ended by nullptr
    DirTree* parent = nullptr;     // nullptr for the root
};

// The root: named after the first component of the (possibly shortened) destination.
extern DirTree dirTreeRoot;
// Position in the destination path at which it was shortened to "...".
extern std::uint16_t shortenAt;
// Number of backslashes in the destination path; the installation takes it from the
// option dialogue's results when it starts the tree.
extern std::uint16_t destinationDepth;
// Drawing state: 2 plus the lines drawn during a drawing, -1 after a failed drawing
// (which stays for the rest of the run).
extern std::int16_t treeDrawState;
// 1-based output column of the drawing.
extern std::int16_t treeDrawColumn;

// The text shown when the tree has become too deep to draw.
inline constexpr const char* kTreeTooComplicated =
    "Sorry.Tree too complicated\n  to draw in space available.";

// Builds the tree for the destination path (drive, colon, backslash, directories): a
// destination with two or more backslashes is shortened to "..." before its last
// directory. Returns 0.
int startDirTree(const char* destinationPath);
// Adds the directories of a path to the tree. 1 if the tree gained a node, 0 if the path
// was already in it or does not lie below the root. Names are compared exactly, letter
// case included; a component longer than 13 characters is kept (and compared) cut to 13.
int recordDirectory(const char* path);
// Draws the tree into the install display's tree viewer through appendFormatted; call it
// with &dirTreeRoot and depth 2. Returns 0. Nothing is redrawn on the screen: the caller
// shows the viewer. A tree deeper than four levels below the root line cannot be drawn:
// the tree viewer then holds only kTreeTooComplicated at its third row, second column (the
// partial tree is dropped), and no later call draws the tree again during the run.
int drawDirTree(InstallDisplay& display, const DirTree* node, int depth);
// Releases every node below the root and empties it; the drawing state starts afresh.
// For the end of a run and for tests.
void releaseDirTree();

// Creates the missing directories along a DOS path; returns how many were created.
int makePath(const char* path);

} // namespace vlm
