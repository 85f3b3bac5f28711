#include "randomise/Randomise.h"
#include "processor/Presets.h"

#include <gtest/gtest.h>

using namespace Dorrik::Randomise;

TEST (WholeSoundTest, SnapshotOfAFreshProcessor)
{
    DorrikProcessor processor;
    const auto r = current (processor);
    EXPECT_EQ (r.params.size(), 122u);
    EXPECT_EQ (r.params.count ("transpose"), 0u);
    EXPECT_EQ (r.params.count ("volume"), 0u);
    EXPECT_EQ (r.params.count ("trim"), 1u);
    EXPECT_EQ (r.matA, Dorrik::presets()[0].a.material);
    EXPECT_EQ (r.matB, Dorrik::presets()[0].b.material);
    EXPECT_EQ (r.matC, Dorrik::presets()[0].c.material);
    EXPECT_EQ (r.name, Dorrik::presetName (0));
    EXPECT_TRUE (r.accepted);
    EXPECT_EQ (r.attempt, 0);
    EXPECT_TRUE (r.measure.ok);
    EXPECT_EQ (r.measure.loudDb, -100.0f);
    EXPECT_EQ (r.measure.peakDb, -100.0f);
    EXPECT_EQ (r.measure.dc, 0.0f);
    EXPECT_EQ (r.measure.brightHz, 0.0f);
}
