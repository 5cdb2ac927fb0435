/*
 * Builds, rebuilds and reorders the adaptive Huffman tree, in a layout of parallel arrays and in a
 * packed one of node records. In both, nodes stand in order of rising frequency, two siblings are
 * neighbours, and a child value of NODE_COUNT or more marks the leaf of symbol child - NODE_COUNT.
 * Changes must keep that order and the links in both directions. Pack and unpack carry a tree
 * between the layouts.
 */
#include "install/lzhuf_model.h"

#include <cstring>

namespace vlm {

void resetHuffmanModel(HuffmanModel& model) {
    for (unsigned s = 0; s < SYMBOL_COUNT; ++s) {
        model.frequency[s] = 1;
        model.child[s] = static_cast<std::uint16_t>(s + NODE_COUNT);
        model.parent[s + NODE_COUNT] = static_cast<std::uint16_t>(s);
    }
    unsigned i = 0;
    // Sums of successive pairs from a sorted row are themselves sorted, so this first tree needs
    // no insertion step.
    for (unsigned j = SYMBOL_COUNT; j < NODE_COUNT; ++j, i += 2) {
        model.frequency[j] =
            static_cast<std::uint16_t>(model.frequency[i] + model.frequency[i + 1]);
        model.child[j] = static_cast<std::uint16_t>(i);
        model.parent[i] = model.parent[i + 1] = static_cast<std::uint16_t>(j);
    }
    // A sentinel behind the root: no 16-bit frequency exceeds it, so upward scans stop here.
    model.frequency[NODE_COUNT] = 0xFFFF;
    model.parent[ROOT_NODE] = 0;
}

void rebuildHuffmanModel(HuffmanModel& model) {
    std::uint16_t* const frequency = model.frequency;
    std::uint16_t* const child = model.child;
    std::uint16_t* const parent = model.parent;
    // Gather the leaves at the front with halved frequencies (a leaf of 1 stays at 1).
    unsigned j = 0;
    // j never passes i, so no unread entry is overwritten. Halving with rounding up (5 becomes 3)
    // keeps the leaves sorted.
    for (unsigned i = 0; i < NODE_COUNT; ++i) {
        if (child[i] >= NODE_COUNT) {
            frequency[j] = static_cast<std::uint16_t>((frequency[i] + 1u) / 2u);
            child[j] = child[i];
            ++j;
        }
    }
    // Join pairs in order; each new node goes after every node of equal frequency.
    unsigned i = 0;
    for (j = SYMBOL_COUNT; j < NODE_COUNT; ++j, i += 2) {
        const std::uint16_t f = static_cast<std::uint16_t>(frequency[i] + frequency[i + 1]);
        frequency[j] = f;
        // The scan stops at the latest at i + 1, since f is no less than either child, so a node
        // lands behind its children and the pairs already linked do not move. Leaves 1, 1, 1, 3
        // first give 2, placed before the 3; then 1 + 2 gives 3, placed after it.
        unsigned k = j - 1;
        while (f < frequency[k]) --k;
        ++k;
        const std::size_t moved = j - k;
        std::memmove(&frequency[k + 1], &frequency[k], moved * sizeof frequency[0]);
        std::memmove(&child[k + 1], &child[k], moved * sizeof child[0]);
        frequency[k] = f;
        child[k] = static_cast<std::uint16_t>(i);
    }
    // Reconnect the parents.
    for (i = 0; i < NODE_COUNT; ++i) {
        const unsigned k = child[i];
        if (k >= NODE_COUNT) {
            parent[k] = static_cast<std::uint16_t>(i);
        } else {
            parent[k] = parent[k + 1] = static_cast<std::uint16_t>(i);
        }
    }
}

namespace {

// lastBelow for the packed layout.
unsigned lastBelow(const PackedHuffmanModel::Node* node, unsigned from, unsigned k) {
    unsigned step = 1;
    unsigned high = from + 1;
    while (node[high].frequency < k) {
        from = high;
        step *= 2;
        high = from + step < NODE_COUNT ? from + step : NODE_COUNT;
    }
    while (high - from > 1) {
        const unsigned middle = from + (high - from) / 2;
        if (node[middle].frequency < k) {
            from = middle;
        } else {
            high = middle;
        }
    }
    return from;
}

} // namespace

// Gives node n the frequency k by exchanging it with the last node below k, and returns its new
// index. Expects node n + 1 to be below k, which is not tested. Raising the first of 4, 4, 4, 5 to
// 5 swaps it with the third, leaving 4, 4, 5, 5.
unsigned promoteNode(PackedHuffmanModel& model, unsigned n, unsigned k) {
    PackedHuffmanModel::Node* const node = model.node;
    unsigned l = n + 1;
    for (int steps = 0; k > node[l + 1].frequency; ++l) {
        if (++steps == 4) {
            l = lastBelow(node, l + 1, k);
            break;
        }
    }
    node[n].frequency = node[l].frequency;
    node[l].frequency = static_cast<std::uint16_t>(k);
    const unsigned i = node[n].child;
    const unsigned j = node[l].child;
    // Only frequency and child change places; parent belongs to the slot, so the links to repair
    // are those of the nodes or leaves underneath.
    node[l].child = static_cast<std::uint16_t>(i);
    node[n].child = static_cast<std::uint16_t>(j);
    if (i < NODE_COUNT) {
        node[i].parent = node[i + 1].parent = static_cast<std::uint16_t>(l);
    } else {
        model.leaf[i - NODE_COUNT] = static_cast<std::uint16_t>(l);
    }
    if (j < NODE_COUNT) {
        node[j].parent = node[j + 1].parent = static_cast<std::uint16_t>(n);
    } else {
        model.leaf[j - NODE_COUNT] = static_cast<std::uint16_t>(n);
    }
    return l;
}

void packHuffmanModel(const HuffmanModel& from, PackedHuffmanModel& to) {
    for (unsigned n = 0; n < NODE_COUNT; ++n) {
        to.node[n].frequency = from.frequency[n];
        to.node[n].parent = from.parent[n];
        to.node[n].child = from.child[n];
        to.node[n].unused = 0;
    }
    // The sentinel has to come along, or scans in the packed layout would have no end.
    to.node[NODE_COUNT] = PackedHuffmanModel::Node{from.frequency[NODE_COUNT], 0, 0, 0};
    for (unsigned s = 0; s < SYMBOL_COUNT; ++s) to.leaf[s] = from.parent[s + NODE_COUNT];
}

// Reverses packHuffmanModel, the leaf table returning to the upper part of parent.
void unpackHuffmanModel(const PackedHuffmanModel& from, HuffmanModel& to) {
    for (unsigned n = 0; n < NODE_COUNT; ++n) {
        to.frequency[n] = from.node[n].frequency;
        to.parent[n] = from.node[n].parent;
        to.child[n] = from.node[n].child;
    }
    to.frequency[NODE_COUNT] = from.node[NODE_COUNT].frequency;
    for (unsigned s = 0; s < SYMBOL_COUNT; ++s) to.parent[s + NODE_COUNT] = from.leaf[s];
}

} // namespace vlm
