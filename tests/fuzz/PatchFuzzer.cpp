// libFuzzer target: the patch file reader with arbitrary bytes. Every patch it
// takes must hold exactly the processor's sound parameters, each finite and a
// legal value of its range, and materials finite within 0..5; written again
// it must read back as itself; put on the processor, every parameter must read
// back as the value that was put there.

#include "editor/PatchFiles.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
    void check (bool condition, const char* what, const juce::String& id = {})
    {
        if (! condition)
        {
            std::fprintf (stderr, "patch fuzzer: %s %s\n", what, id.toRawUTF8());
            std::abort();
        }
    }

    void checkSane (const DorrikProcessor& p, const Dorrik::Randomise::Result& r)
    {
        size_t known = 0;
        for (auto* param : p.getParameters())
        {
            auto* ranged = static_cast<const juce::RangedAudioParameter*> (param);
            const auto id = ranged->getParameterID();
            if (Dorrik::isPlayerParameter (id))
            {
                check (r.params.count (id) == 0, "a player's parameter was read:", id);
                continue;
            }
            ++known;
            const auto found = r.params.find (id);
            check (found != r.params.end(), "a parameter is missing:", id);
            const auto& range = ranged->getNormalisableRange();
            const auto v = found->second;
            check (std::isfinite (v) && v >= range.start && v <= range.end, "a value outside its range:", id);
            check (v == range.snapToLegalValue (v), "a value between its steps:", id);
        }
        check (r.params.size() == known, "an unknown parameter was read");

        for (auto m : { r.matA, r.matB, r.matC })
            check (std::isfinite (m) && m >= 0.0f && m <= 5.0f, "a material outside 0..5");
    }

    struct Harness
    {
        juce::ScopedJuceInitialiser_GUI juce; // the parameter tree starts a timer
        DorrikProcessor processor;
    };

    Harness* harness = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = new Harness(); // lives as long as the fuzzer
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& p = harness->processor;

    const auto r = Dorrik::UI::readPatch (p, data, size, "fuzz");
    if (! r.has_value())
        return 0;

    checkSane (p, *r);

    // what we read, we write and read back as the same sound. A name can
    // grow when written (">" becomes "&gt;") past what a patch may hold: such
    // a file is refused, and Save, which names the sound after its file,
    // writes the sound under a short name.
    auto written = *r;
    auto bytes = Dorrik::UI::patchBytes (written);
    if (bytes.getSize() > (size_t) Dorrik::UI::maxPatchBytes)
    {
        check (! Dorrik::UI::readPatch (p, bytes.getData(), bytes.getSize(), "other").has_value(), "a patch over the size bound was read");
        written.name = "fuzz";
        bytes = Dorrik::UI::patchBytes (written);
    }
    const auto back = Dorrik::UI::readPatch (p, bytes.getData(), bytes.getSize(), "other");
    check (back.has_value(), "a written patch was not read back");
    check (back->params == r->params, "parameters differ after writing and reading");
    check (back->matA == r->matA && back->matB == r->matB && back->matC == r->matC, "materials differ after writing and reading");
    check (back->name == written.name, "the name differs after writing and reading");

    // put on the processor, every parameter holds what was put there
    Dorrik::Randomise::apply (p, *r);
    for (const auto& [id, value] : r->params)
    {
        auto* parameter = p.apvts.getParameter (id);
        check (parameter->getValue() == parameter->convertTo0to1 (value), "the host reads another value:", id);
    }
    for (int body = 0; body < 3; ++body)
    {
        const auto m = p.getMaterial (body);
        check (std::isfinite (m) && m >= 0.0f && m <= 5.0f, "the processor holds a material outside 0..5");
    }
    return 0;
}
