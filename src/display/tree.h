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

// The text shown when the tree has become too deep to draw.
inline constexpr const char* kTreeTooComplicated =
    "Sorry.Tree too complicated\n  to draw in space available.";

// The tree of one installation run, with what its drawing keeps between calls: built by
// startDirTree, grown by recordDirectory, drawn afresh by each drawDirTree. Its nodes are
// released with it.
class DirectoryTree {
  public:
    DirectoryTree() = default;
    ~DirectoryTree();
    DirectoryTree(const DirectoryTree&) = delete;
    DirectoryTree& operator=(const DirectoryTree&) = delete;

    // Builds the tree for the destination path (drive, colon, backslash, directories) of
    // `depth` backslashes, dropping what the tree held: a destination with two or more
    // backslashes is shortened to "..." before its last directory. Returns 0.
    int startDirTree(const char* destinationPath, std::uint16_t depth);
    // Adds the directories of a path to the tree. 1 if the tree gained a node, 0 if the path
    // was already in it or does not lie below the root. Names are compared exactly, letter
    // case included; a component longer than 13 characters is kept (and compared) cut to 13.
    int recordDirectory(const char* path);
    // Draws the tree into the install display's tree viewer through appendFormatted.
    // Returns 0. Nothing is redrawn on the screen: the caller shows the viewer. A tree
    // deeper than four levels below the root line cannot be drawn: the tree viewer then
    // holds only kTreeTooComplicated at its third row, second column (the partial tree is
    // dropped), and no later call draws the tree again.
    int drawDirTree(InstallDisplay& display);

    // Named after the first component of the (possibly shortened) destination.
    DirTree root;
    // Position in the destination path at which it was shortened to "...".
    std::uint16_t shortenAt = 0;
    // Number of backslashes in the destination path, as the option dialogue counted it.
    std::uint16_t destinationDepth = 0;
    // Drawing state: 2 plus the lines drawn during a drawing, -1 after a failed drawing
    // (which stays for the tree's lifetime).
    std::int16_t treeDrawState = 0;
    // 1-based output column of the drawing.
    std::int16_t treeDrawColumn = 1;

  private:
    // The drawing of a node's children at a depth (2 for the root).
    void drawLevel(InstallDisplay& display, const DirTree* node, int depth);
    void showTooComplicated(InstallDisplay& display);
    // Releases every node below the root and empties it; the drawing state starts afresh.
    void releaseNodes();
};

// Creates the missing directories along a DOS path; returns how many were created.
int makePath(const char* path);

} // namespace vlm
