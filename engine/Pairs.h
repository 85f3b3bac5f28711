#pragma once

// Contact pairs: the nearby node pairs of two bodies, built from their rest
// geometry, with the weights and projections the contact forces use.

#include "engine/Body.h"

namespace Dorrik
{

struct Pairs
{
    static constexpr int maxPairs = 4096;

    int count = 0;
    int i[maxPairs];
    int j[maxPairs];
    float w[maxPairs];
    float dist[maxPairs];
    float projA[maxPairs];
    float projB[maxPairs];
    float sumA[Body::numNodes] {};
    float sumB[Body::numNodes] {};

    // Derived by buildPairs for the force laws: the list seen in lanes, one
    // lane per node, eight neighbouring nodes to a group, so that eight
    // nodes' sums run side by side while each still adds its own pairs in
    // list order. Group g of the first body's nodes takes the places
    // firstBase[g] .. firstBase[g + 1] - 1, eight to a step, lane i % 8 for
    // node i; a place holds a pair index, or count where a lane has run out.
    // Valid only while lanesFor equals count.
    static constexpr int numGroups = Body::numNodes / 8;
    static constexpr int maxLanePlaces = 8192;

    int lanesFor = -1;
    int firstBase[numGroups + 1] {};
    int secondBase[numGroups + 1] {};
    unsigned short firstLanes[maxLanePlaces];
    unsigned short secondLanes[maxLanePlaces];
};

// Rebuilds out from the pairs of first and second nodes closer than range;
// returns the pair count.
int buildPairs (const Body& first, const Body& second, float range, Pairs& out) noexcept;

// Ties each pair's nodes together along the line that joins them; first and
// second are two different bodies.
void bondForces (const Pairs& pairs, Body& first, Body& second, float strength) noexcept;

// Pushes apart the pairs that come within 0.012 u; returns how many did.
int collideForces (const Pairs& pairs, Body& first, Body& second, float strength) noexcept;

} // namespace Dorrik
