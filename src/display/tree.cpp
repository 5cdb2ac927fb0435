#include "display/tree.h"

#include "display/installdisplay.h"
#include "display/text.h"
#include "platform/dos/dos.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "ui/exits.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vlm {

namespace {

// Line-drawing characters of the tree (code page 437).
constexpr unsigned char kTee = 0xC3;      // an entry with a sibling after it
constexpr unsigned char kCorner = 0xC0;   // the last entry of its level
constexpr unsigned char kDash = 0xC4;     // the branch towards the name
constexpr unsigned char kVertical = 0xB3; // a level that goes on below

constexpr int kRootDepth = 2;
constexpr int kTooDeep = 6;
constexpr std::int16_t kDrawFailed = -1;
constexpr int kIndentStep = 8;
constexpr int kLongestName = kDirNameBytes - 1;
// A long destination is shortened at this backslash counted from its end, so that the
// root shows the destination's parent and the destination stands below it.
constexpr int kShortenBackslash = 2;

inline constexpr const char* kTreeHeading = "      Velmora Directory Structure";

// A run-time assertion stop: names the condition, the source file and the line.
[[noreturn]] void assertionFailed(const char* condition, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file tree, line %d\n", condition, line);
    std::fflush(stderr);
    exitProgram(1);
}

char* copyText(const char* text) {
    const std::size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(allocate(n + 1));
    if (!copy) fatalOutOfMemory();
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Splits a path into its components in place: the first ends at a colon or a backslash,
// the others at backslashes; empty components are passed over. Each call gives the next
// component (cut to the longest node name) or nullptr.
class Components {
  public:
    explicit Components(char* text) : p_(text) {}
    const char* next() {
        const char* separators = first_ ? ":\\" : "\\";
        first_ = false;
        p_ += std::strspn(p_, separators);
        if (!*p_) return nullptr;
        char* start = p_;
        p_ += std::strcspn(p_, separators);
        if (*p_) *p_++ = '\0';
        if (std::strlen(start) > static_cast<std::size_t>(kLongestName)) start[kLongestName] = '\0';
        return start;
    }

  private:
    char* p_;
    bool first_ = true;
};

int childCount(const DirTree& node) {
    int n = 0;
    if (node.children)
        while (node.children[n]) ++n;
    return n;
}

// A new node at the end of the parent's children.
DirTree* addChild(DirTree& parent, const char* name) {
    const int n = childCount(parent);
    auto** children = static_cast<DirTree**>(allocate((n + 2) * sizeof(DirTree*)));
    DirTree* node = create<DirTree>();
    if (!children || !node) fatalOutOfMemory();
    if (n) std::memcpy(children, parent.children, n * sizeof(DirTree*));
    children[n] = node;
    children[n + 1] = nullptr;
    release(parent.children);
    parent.children = children;
    std::strncpy(node->name, name, kLongestName);
    node->parent = &parent;
    return node;
}

DirTree* findChild(const DirTree& node, const char* name) {
    if (!node.children) return nullptr;
    for (DirTree** c = node.children; *c; ++c)
        if (std::strcmp((*c)->name, name) == 0) return *c;
    return nullptr;
}

void releaseChildren(DirTree& node) {
    if (!node.children) return;
    for (DirTree** c = node.children; *c; ++c) {
        releaseChildren(**c);
        destroy(*c);
    }
    release(node.children);
    node.children = nullptr;
}

} // namespace

DirectoryTree::~DirectoryTree() {
    releaseNodes();
}

// The drawing has met an entry too deep for the display. The tree gives way to the
// message, at row 2, column 2 of the window, and is not drawn again.
void DirectoryTree::showTooComplicated(InstallDisplay& display) {
    treeDrawState = kDrawFailed;
    TextViewer& viewer = *display.treeViewer;
    viewer.clearLines();
    display.pendingLine[0] = '\0';
    viewer.appendLine("");
    viewer.appendLine("");
    appendFormatted(display, "  %s\n", kTreeTooComplicated);
}

int DirectoryTree::startDirTree(const char* destinationPath, std::uint16_t depth) {
    releaseNodes();
    destinationDepth = depth;
    char* copy = copyText(destinationPath);
    char* text = copy;
    if (destinationDepth > 1) {
        // Walk back from the terminator to the second backslash: the text from two
        // characters before it becomes "...", then the last two directories.
        char* p = copy + std::strlen(copy);
        int counter = 0;
        for (;;) {
            if (*p == '\\' && ++counter == kShortenBackslash) break;
            if (p == copy) assertionFailed("counter", 46);
            --p;
        }
        const std::ptrdiff_t b = p - copy;
        if (b < 2) assertionFailed("counter", 46);
        shortenAt = static_cast<std::uint16_t>(b - 2);
        std::memcpy(copy + shortenAt, "...", 3);
        text = copy + shortenAt;
    }
    Components parts(text);
    const char* rootName = parts.next();
    std::strncpy(root.name, rootName ? rootName : "", kLongestName);
    DirTree* node = &root;
    for (const char* name = parts.next(); name; name = parts.next()) node = addChild(*node, name);
    release(copy);
    return 0;
}

int DirectoryTree::recordDirectory(const char* path) {
    char* copy = copyText(path);
    char* text = copy;
    if (destinationDepth > 1) {
        // A path too short to hold the shortened part cannot lie below the root.
        if (std::strlen(copy) < static_cast<std::size_t>(shortenAt) + 3) {
            release(copy);
            return 0;
        }
        std::memcpy(copy + shortenAt, "...", 3);
        text = copy + shortenAt;
    }
    Components parts(text);
    const char* first = parts.next();
    int gained = 0;
    if (first && std::strcmp(first, root.name) == 0) {
        DirTree* node = &root;
        for (const char* name = parts.next(); name; name = parts.next()) {
            DirTree* child = gained ? nullptr : findChild(*node, name);
            if (child) {
                node = child;
            } else {
                node = addChild(*node, name);
                gained = 1;
            }
        }
    }
    release(copy);
    return gained;
}

int DirectoryTree::drawDirTree(InstallDisplay& display) {
    drawLevel(display, &root, kRootDepth);
    return 0;
}

void DirectoryTree::drawLevel(InstallDisplay& display, const DirTree* node, int depth) {
    if (treeDrawState == kDrawFailed) return;
    if (depth == kTooDeep) {
        showTooComplicated(display);
        return;
    }
    if (depth == kRootDepth) {
        treeDrawState = 2;
        treeDrawColumn = 1;
        display.treeViewer->clearLines();
        display.pendingLine[0] = '\0';
        display.treeViewer->appendLine(kTreeHeading);
        appendFormatted(display, node->name[0] == '.' ? "%s\n" : "%s:\n", node->name);
    }
    ++depth;
    if (!node->children) return;
    for (DirTree** c = node->children; *c; ++c) {
        for (int step = 0; step < depth - 3; ++step) {
            const std::size_t at = static_cast<std::size_t>(treeDrawColumn - 1);
            const unsigned char above = std::strlen(display.lastLine) > at
                                            ? static_cast<unsigned char>(display.lastLine[at])
                                            : 0;
            if (above == kTee || above == kVertical)
                appendFormatted(display, "%c       ", kVertical);
            else
                appendFormatted(display, "        ");
            treeDrawColumn = static_cast<std::int16_t>(treeDrawColumn + kIndentStep);
        }
        appendFormatted(display, "%c%c%c%c%c%c \\%s\n", c[1] ? kTee : kCorner, kDash, kDash, kDash,
                        kDash, kDash, (*c)->name);
        ++treeDrawState;
        treeDrawColumn = 1;
        if ((*c)->children) drawLevel(display, *c, depth);
        if (treeDrawState == kDrawFailed) return;
    }
}

void DirectoryTree::releaseNodes() {
    releaseChildren(root);
    root.name[0] = '\0';
    shortenAt = 0;
    treeDrawState = 0;
    treeDrawColumn = 1;
}

int makePath(const char* path) {
    std::string text(path);
    std::size_t pos = 0;
    if (text.size() >= 2 && text[1] == ':') pos = 2;
    int created = 0;
    while (pos < text.size()) {
        if (text[pos] == '\\') ++pos;
        std::size_t end = text.find('\\', pos);
        if (end == std::string::npos) end = text.size();
        if (end > pos && dos::makeDirectory(text.substr(0, end)) == 0) ++created;
        pos = end;
    }
    return created;
}

} // namespace vlm
