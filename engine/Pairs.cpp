/*
 * Links two bodies through a list of nearby node pairs and turns that list into velocity changes.
 * buildPairs must run first: it picks the pairs from the rest positions, weights them and lays
 * them out in lanes. bondForces and collideForces then read the list together with the current
 * displacements, and change nothing but node velocities. bondForces works out every share first
 * and sums by lane where a layout exists, otherwise in list order; both routes add a node's pairs
 * in the same order. collideForces walks the list directly.
 */
#include "engine/Pairs.h"

#include "engine/Float8.h"

#include <algorithm>
#include <cmath>

namespace Dorrik
{

namespace
{
constexpr int N = Body::numNodes;
constexpr int numGroups = Pairs::numGroups;

// Places each group's lanes after the last: as many steps as its longest
// lane. False when they would not fit.
bool layLanes (const int* length, int* base) noexcept
{
    int place = 0;
    for (int g = 0; g < numGroups; ++g)
    {
        base[g] = place;
        // A group takes eight places per step of its longest lane: if its busiest node has 3
        // pairs, it takes 24 places and shorter lanes are padded.
        place += 8 * *std::max_element (length + 8 * g, length + 8 * g + 8);
    }
    // The end entry lets the last group find its end the same way as the others.
    base[numGroups] = place;
    return place <= Pairs::maxLanePlaces;
}

void planLanes (Pairs& out) noexcept
{
    // Marked as having no lanes until the layout is complete, so the early return below leaves a
    // list that bondForces adds pair by pair.
    out.lanesFor = -1;
    const int n = out.count;

    // Pairs per node, which become the lane lengths.
    int firstLength[N] {}, secondLength[N] {};
    for (int k = 0; k < n; ++k)
    {
        ++firstLength[out.i[k]];
        ++secondLength[out.j[k]];
    }
    if (! layLanes (firstLength, out.firstBase) || ! layLanes (secondLength, out.secondBase))
        return;

    // The pad is the index just past the last pair; maxPairs is 4096, so it fits an unsigned
    // short.
    const auto pad = static_cast<unsigned short> (n);
    std::fill (out.firstLanes, out.firstLanes + out.firstBase[numGroups], pad);
    std::fill (out.secondLanes, out.secondLanes + out.secondBase[numGroups], pad);

    // How many pairs each node has placed so far. Filling in ascending k keeps each lane in list
    // order, which keeps the rounding of the sums. Node 10 is lane 2 of group 1, so its second
    // pair lands at firstBase[1] + 8 + 2.
    int firstAt[N] {}, secondAt[N] {};
    for (int k = 0; k < n; ++k)
    {
        const int i = out.i[k], j = out.j[k];
        out.firstLanes[out.firstBase[i / 8] + 8 * firstAt[i]++ + i % 8] = static_cast<unsigned short> (k);
        out.secondLanes[out.secondBase[j / 8] + 8 * secondAt[j]++ + j % 8] = static_cast<unsigned short> (k);
    }
    out.lanesFor = n;
}

// Adds (sign +1) or subtracts (sign -1) each lane's values in place order to
// its node's velocity; the pad value at values[count] leaves a sum unchanged.
template <int sign>
void sumLanes (const int* base, const unsigned short* lanes, const float* values, float* vel) noexcept
{
    for (int g = 0; g < numGroups; ++g)
    {
        // A group without pairs keeps its velocities untouched.
        if (base[g] == base[g + 1])
            continue;

        float v[8];
        for (int l = 0; l < 8; ++l)
            v[l] = vel[8 * g + l];
        for (int p = base[g]; p < base[g + 1]; p += 8)
        {
            for (int l = 0; l < 8; ++l)
            {
                if constexpr (sign > 0)
                    v[l] += values[lanes[p + l]];
                else
                    v[l] -= values[lanes[p + l]];
            }
        }
        for (int l = 0; l < 8; ++l)
            vel[8 * g + l] = v[l];
    }
}

// Each pair's velocity changes; they depend only on disp, which the forces
// do not change.
DORRIK_AVX2_CLONES void bondShares (const Pairs& pairs, const Body& first, const Body& second, float k,
                                    float* __restrict toFirst, float* __restrict toSecond) noexcept
{
    const float mp = first.mass, mq = second.mass;
    const int n = pairs.count;
    const int* __restrict pi = pairs.i;
    const int* __restrict pj = pairs.j;
    const float* __restrict pw = pairs.w;
    const float* __restrict pa = pairs.projA;
    const float* __restrict pb = pairs.projB;
    const float* __restrict dispA = first.disp;
    const float* __restrict dispB = second.disp;

    for (int m = 0; m < n; ++m)
    {
        // How far the second node has moved relative to the first, both measured along the joining
        // line.
        const float g = dispB[pj[m]] * pb[m] - dispA[pi[m]] * pa[m];
        const float f = pw[m] * k * g;
        // One force for both nodes, divided by each body's own mass. Both shares keep the same
        // sign here; the caller subtracts the second.
        toFirst[m] = pa[m] * f / mp;
        toSecond[m] = pb[m] * f / mq;
    }
}
}

int buildPairs (const Body& first, const Body& second, float range, Pairs& out) noexcept
{
    // Cleared before the early return, so a distant pair of bodies leaves no old sums behind.
    std::fill (out.sumA, out.sumA + N, 0.0f);
    std::fill (out.sumB, out.sumB + N, 0.0f);

    const float reach = 1.01f * first.radius + 1.01f * second.radius + range;
    if (std::fabs (first.x - second.x) > reach || std::fabs (first.y - second.y) > reach)
    {
        out.count = 0;
        out.lanesFor = -1;
        return 0;
    }

    // Comparing squares spares a root for each rejected pair. A range of zero accepts nothing, so
    // the division by range below is never reached with zero.
    const float range2 = range * range;

    // A first-body node outside the second body's bounding box, widened by
    // the range and a margin far above rounding error, has no partner.
    const float margin = std::fabs (range) + 0.0001f;
    float minX = second.nodeX[0], maxX = minX, minY = second.nodeY[0], maxY = minY;
    for (int j = 1; j < N; ++j)
    {
        minX = std::min (minX, second.nodeX[j]);
        maxX = std::max (maxX, second.nodeX[j]);
        minY = std::min (minY, second.nodeY[j]);
        maxY = std::max (maxY, second.nodeY[j]);
    }
    minX -= margin;
    maxX += margin;
    minY -= margin;
    maxY += margin;

    int n = 0;
    float d2[N];

    // Pairs come out ordered by i, then j. Once the list is full, the remaining nodes get none.
    for (int i = 0; i < N && n < Pairs::maxPairs; ++i)
    {
        const float ax = first.nodeX[i], ay = first.nodeY[i];
        if (ax < minX || ax > maxX || ay < minY || ay > maxY)
            continue;

        // Squared distances of the whole row first: this part vectorises.
        int inRange = 0;
        for (int j = 0; j < N; ++j)
        {
            const float dx = second.nodeX[j] - ax, dy = second.nodeY[j] - ay;
            d2[j] = dx * dx + dy * dy;
            inRange += d2[j] < range2 ? 1 : 0;
        }
        if (inRange == 0)
            continue;

        for (int j = 0; j < N; ++j)
        {
            if (! (d2[j] < range2))
                continue;
            if (n == Pairs::maxPairs)
                break;

            const float dx = second.nodeX[j] - ax, dy = second.nodeY[j] - ay;
            const float d = std::sqrt (d2[j]);
            float ux = first.normX[i], uy = first.normY[i];
            // Nodes that nearly coincide give no usable direction, and d may be zero, so the first
            // node's normal stands in.
            if (d >= 0.0001f)
            {
                ux = dx / d;
                uy = dy / d;
            }

            // The raw weight falls from 1 at distance zero to 0 at range: at a quarter of the
            // range it is 0.75 squared, 0.5625.
            const float closeness = 1.0f - d / range;
            const float raw = closeness * closeness;
            out.i[n] = i;
            out.j[n] = j;
            out.w[n] = raw;
            out.dist[n] = d;
            out.projA[n] = first.normX[i] * ux + first.normY[i] * uy;
            out.projB[n] = ux * second.normX[j] + uy * second.normY[j];
            out.sumA[i] += raw;
            out.sumB[j] += raw;
            ++n;
        }
    }

    // Needs the finished sums, hence a second pass. Dividing by the larger sum, but at least 1,
    // keeps the weights at a node from totalling more than about 1: a raw 0.5 with sums 2.5 and
    // 1.5 becomes 0.2. Sparse nodes keep their raw weights.
    for (int k = 0; k < n; ++k)
        out.w[k] = out.w[k] / std::max ({ 1.0f, out.sumA[out.i[k]], out.sumB[out.j[k]] });

    out.count = n;
    // Reads out.count, so the count must be set before this call.
    planLanes (out);
    return n;
}

void bondForces (const Pairs& pairs, Body& first, Body& second, float strength) noexcept
{
    if (strength <= 0.0f || pairs.count <= 0)
        return;

    const float k = std::min (first.mass, second.mass) * 0.25f * strength * strength;
    // One element more than the longest list, for the pad value.
    float toFirst[Pairs::maxPairs + 1], toSecond[Pairs::maxPairs + 1];
    bondShares (pairs, first, second, k, toFirst, toSecond);

    if (pairs.lanesFor == pairs.count)
    {
        // x + -0 and x - +0 are x, bit for bit: the pads.
        toFirst[pairs.count] = -0.0f;
        toSecond[pairs.count] = 0.0f;
        sumLanes<1> (pairs.firstBase, pairs.firstLanes, toFirst, first.vel);
        sumLanes<-1> (pairs.secondBase, pairs.secondLanes, toSecond, second.vel);
        return;
    }

    // A list without lanes: the shares added in list order.
    for (int m = 0; m < pairs.count; ++m)
    {
        first.vel[pairs.i[m]] += toFirst[m];
        second.vel[pairs.j[m]] -= toSecond[m];
    }
}

int collideForces (const Pairs& pairs, Body& first, Body& second, float strength) noexcept
{
    if (strength <= 0.0f || pairs.count <= 0)
        return 0;

    const float k = std::min (first.mass, second.mass) * 0.25f * strength * strength;
    const float mp = first.mass, mq = second.mass;
    int hits = 0;

    for (int n = 0; n < pairs.count; ++n)
    {
        const int i = pairs.i[n], j = pairs.j[n];
        const float pa = pairs.projA[n], pb = pairs.projB[n];
        const float g = second.disp[j] * pb - first.disp[i] * pa;
        // The rest distance adjusted by 0.3 of the relative displacement; a negative g narrows the
        // gap.
        const float gap = g * 0.3f + pairs.dist[n];
        if (gap >= 0.012f)
            continue;

        // Negative whenever the gap is under the limit, so the signs below drive the nodes apart,
        // harder the deeper the overlap: a gap of 0.006 gives -0.04 * k * w. Displacements stay as
        // they are, so no pair's gap depends on pairs handled before it.
        const float f = (0.012f - gap) * (-2.0f * k * pairs.w[n]) / 0.3f;
        first.vel[i] += pa * f / mp;
        second.vel[j] -= pb * f / mq;
        // Counts pairs, so a node touching three others adds three.
        ++hits;
    }

    return hits;
}

} // namespace Dorrik
