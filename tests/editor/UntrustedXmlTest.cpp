// Hostile XML given to both readers of text from outside, the patch file
// reader and the host state reader, on a thread with a small stack: a reader
// that recursed on the depth of its input would crash here, although the main
// thread's stack is large enough to hide it.

#include "editor/PatchFileTestSupport.h"
#include "support/HostileXml.h"

#include <functional>

using namespace Dorrik;

namespace
{
    // The job on a thread of its own with a 256 kB stack, waited for.
    struct SmallStack : juce::Thread
    {
        std::function<void()> job;

        explicit SmallStack (std::function<void()> f) : juce::Thread ("small stack", 256 * 1024), job (std::move (f)) {}
        void run() override { job(); }
    };

    void onSmallStack (std::function<void()> job)
    {
        SmallStack thread (std::move (job));
        ASSERT_TRUE (thread.startThread());
        thread.waitForThreadToExit (-1);
    }

    // Everything a host state can change.
    struct Held
    {
        std::vector<float> values;
        float materials[3] {};
        int program = 0, patchChanges = 0;
        juce::String name;

        explicit Held (DorrikProcessor& p)
        {
            for (auto* param : p.getParameters())
                values.push_back (param->getValue());
            for (int body = 0; body < 3; ++body)
                materials[body] = p.getMaterial (body);
            program = p.getCurrentProgram();
            patchChanges = p.patchChanges.load();
            name = p.getPatchName();
        }

        bool operator== (const Held& o) const
        {
            return values == o.values && std::equal (std::begin (materials), std::end (materials), std::begin (o.materials))
                   && program == o.program && patchChanges == o.patchChanges && name == o.name;
        }
    };
} // namespace

TEST (UntrustedXml, HostilePatchFilesAreRefusedOnASmallStack)
{
    DorrikProcessor p;
    const auto shapes = HostileXml::shapes ("DorrikPatch");
    ASSERT_EQ (shapes[shapes.size() - 2].text.size(), (size_t) UI::maxPatchBytes);
    for (const auto& shape : shapes)
    {
        std::optional<Randomise::Result> r;
        onSmallStack ([&] { r = UI::readPatch (p, shape.text.data(), shape.text.size(), "hostile"); });
        EXPECT_EQ (r.has_value(), shape.loads) << shape.what;
        if (r.has_value())
            PatchTest::expectSane (p, *r);
    }
}

TEST (UntrustedXml, HostileHostStateLeavesTheSoundOnASmallStack)
{
    DorrikProcessor p;
    juce::Random random (29);
    PatchTest::scramble (p, random);
    p.setStateProperty ("program", 4);
    p.currentProgram = 4;
    juce::MemoryBlock start;
    p.getStateInformation (start);

    for (const auto& shape : HostileXml::shapes ("Dorrik"))
    {
        p.setStateInformation (start.getData(), (int) start.getSize());
        const Held before (p);

        const auto data = HostileXml::wrapState (shape.text);
        onSmallStack ([&] { p.setStateInformation (data.data(), (int) data.size()); });

        const Held after (p);
        if (shape.loads)
        {
            EXPECT_EQ (after.patchChanges, before.patchChanges + 1) << shape.what;
        }
        else
        {
            EXPECT_TRUE (after == before) << shape.what << " changed the sound";
        }
    }
}

// Writes the shapes as seeds for the state and patch fuzzers, as large as
// DORRIK_SEED_BYTES (default 1 MB):
//   DORRIK_STATE_SEEDS=tests/fuzz/corpus DORRIK_PATCH_SEEDS=tests/fuzz/patch-corpus DORRIK_SEED_BYTES=4000
//       editor_tests --gtest_also_run_disabled_tests --gtest_filter='UntrustedXmlTool.*'
TEST (UntrustedXmlTool, DISABLED_WriteFuzzSeeds)
{
    const auto folder = [] (const char* variable)
    {
        const auto f = juce::File::getCurrentWorkingDirectory().getChildFile (juce::SystemStats::getEnvironmentVariable (variable, {}));
        EXPECT_TRUE (f.createDirectory());
        return f;
    };
    const auto stateSeeds = folder ("DORRIK_STATE_SEEDS"), patchSeeds = folder ("DORRIK_PATCH_SEEDS");
    const auto size = (size_t) juce::SystemStats::getEnvironmentVariable ("DORRIK_SEED_BYTES", juce::String (HostileXml::limit)).getLargeIntValue();

    const auto write = [] (const juce::File& file, const void* data, size_t bytes) { EXPECT_TRUE (file.replaceWithData (data, bytes)); };
    int n = 0;
    for (const auto& shape : HostileXml::shapes ("Dorrik", size))
    {
        const auto data = HostileXml::wrapState (shape.text);
        write (stateSeeds.getChildFile ("hostile-" + juce::String (n++) + ".bin"), data.data(), data.size());
    }
    n = 0;
    for (const auto& shape : HostileXml::shapes ("DorrikPatch", size))
        write (patchSeeds.getChildFile ("hostile-" + juce::String (n++) + ".dorrik"), shape.text.data(), shape.text.size());
}
