#pragma once

// What the engine tests share: an engine and settings that place bodies A and
// B and Surface C at the layout's default positions.

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <memory>

namespace EngineTests
{

struct EngineFixture : testing::Test
{
    std::unique_ptr<Dorrik::Engine> engine = std::make_unique<Dorrik::Engine>();
    Dorrik::Settings settings;

    EngineFixture()
    {
        settings.bodies[0].x = -0.45f;
        settings.bodies[0].y = 0.2f;
        settings.bodies[1].x = 0.85f;
        settings.bodies[1].y = -0.75f;
        settings.bodies[2].x = -1.45f;
        settings.bodies[2].y = 0.95f;
    }
};

} // namespace EngineTests
