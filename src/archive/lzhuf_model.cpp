#include "archive/lzhuf_model.h"

#include <algorithm>
#include <cstring>

namespace vlm {

void resetHuffmanModel(HuffmanModel& model) {
    for (unsigned s = 0; s < SYMBOL_COUNT; ++s) {
        model.frequency[s] = 1;
        model.child[s] = static_cast<std::uint16_t>(s + NODE_COUNT);
        model.parent[s + NODE_COUNT] = static_cast<std::uint16_t>(s);
    }
    unsigned i = 0;
    for (unsigned j = SYMBOL_COUNT; j < NODE_COUNT; ++j, i += 2) {
        model.frequency[j] =
            static_cast<std::uint16_t>(model.frequency[i] + model.frequency[i + 1]);
        model.child[j] = static_cast<std::uint16_t>(i);
        model.parent[i] = model.parent[i + 1] = static_cast<std::uint16_t>(j);
    }
    model.frequency[NODE_COUNT] = 0xFFFF;
    model.parent[ROOT_NODE] = 0;
}

void rebuildHuffmanModel(HuffmanModel& model) {
    std::uint16_t* const frequency = model.frequency;
    std::uint16_t* const child = model.child;
    std::uint16_t* const parent = model.parent;
    // Gather the leaves at the front with halved frequencies (a leaf of 1 stays at 1).
    unsigned j = 0;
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
        // The first node of a higher frequency: stepping down from j - 1 while f is below
        // would end at the same place, as nodes 0 to j - 1 are in order; it is never below
        // i + 2, since f is at least frequency[i + 1].
        const unsigned k = static_cast<unsigned>(
            std::upper_bound(frequency + i + 2, frequency + j, f) - frequency);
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

unsigned promoteNode(PackedHuffmanModel& model, unsigned n, unsigned k) {
    PackedHuffmanModel::Node* const node = model.node;
    // The frequencies rise with the index: count the next ones below k without branches,
    // and search on only past a run of four.
    unsigned l = n + 1 + (k > node[n + 2].frequency) + (k > node[n + 3].frequency) +
                 (k > node[n + 4].frequency);
    if (l == n + 4) l = lastBelow(node, l, k);
    return exchangeNodes(model, n, l, k);
}

void packHuffmanModel(const HuffmanModel& from, PackedHuffmanModel& to) {
    for (unsigned n = 0; n < NODE_COUNT; ++n) {
        to.node[n] = PackedHuffmanModel::Node{
            from.frequency[n], from.parent[n],
            static_cast<std::uint16_t>(from.child[n] * sizeof(PackedHuffmanModel::Node)), 0};
    }
    for (unsigned c = NODE_COUNT; c < NODE_COUNT + SYMBOL_COUNT; ++c)
        to.node[c] = PackedHuffmanModel::Node{0xFFFF, from.parent[c], 0, 0};
    // No node is marked: the walk table is built before its first use.
    to.markedCount = 0;
    to.topWalkValid = false;
}

void dropTopWalk(PackedHuffmanModel& model) {
    for (unsigned i = 0; i < model.markedCount; ++i) model.node[model.marked[i]].topRead = 0;
    model.markedCount = 0;
    model.topWalkValid = false;
}

void buildTopWalk(PackedHuffmanModel& model) {
    PackedHuffmanModel::Node* const node = model.node;
    constexpr unsigned NODE_BYTES = sizeof(PackedHuffmanModel::Node);
    dropTopWalk(model);
    const auto mark = [&](unsigned n) {
        node[n].topRead = 1;
        model.marked[model.markedCount++] = static_cast<std::uint16_t>(n);
    };
    // Depth first from the root: a node below it either ends a walk (a leaf, or a node at
    // the last level), filling the entries of every bit string that leads to it, or has its
    // child read and its two children visited.
    struct Visit {
        unsigned n, depth, bits;
    };
    Visit stack[TOP_LEVELS + 1];
    unsigned top = 0;
    mark(ROOT_NODE);
    const unsigned first = node[ROOT_NODE].child / NODE_BYTES;
    stack[top++] = Visit{first + 1, 1, 1};
    stack[top++] = Visit{first, 1, 0};
    while (top > 0) {
        const Visit v = stack[--top];
        if (v.depth == TOP_LEVELS || node[v.n].child >= NODE_COUNT * NODE_BYTES) {
            const unsigned from = v.bits << (TOP_LEVELS - v.depth);
            const PackedHuffmanModel::WalkEntry e{static_cast<std::uint16_t>(v.n * NODE_BYTES),
                                                  static_cast<std::uint16_t>(v.depth)};
            for (unsigned i = from; i < from + (1u << (TOP_LEVELS - v.depth)); ++i)
                model.topWalk[i] = e;
            continue;
        }
        mark(v.n);
        const unsigned children = node[v.n].child / NODE_BYTES;
        stack[top++] = Visit{children + 1, v.depth + 1, v.bits * 2 + 1};
        stack[top++] = Visit{children, v.depth + 1, v.bits * 2};
    }
    model.topWalkValid = true;
}

void unpackHuffmanModel(const PackedHuffmanModel& from, HuffmanModel& to) {
    for (unsigned n = 0; n < NODE_COUNT; ++n) {
        to.frequency[n] = from.node[n].frequency;
        to.child[n] =
            static_cast<std::uint16_t>(from.node[n].child / sizeof(PackedHuffmanModel::Node));
    }
    to.frequency[NODE_COUNT] = 0xFFFF;
    for (unsigned c = 0; c < NODE_COUNT + SYMBOL_COUNT; ++c) to.parent[c] = from.node[c].parent;
}

} // namespace vlm
