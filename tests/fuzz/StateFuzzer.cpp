// libFuzzer target: setStateInformation with arbitrary bytes. After every input
// the processor must hold a sane sound: every parameter finite and within its
// range, every material a finite position within 0..5, the request counter
// moved by at most one, nothing changed when the data was not taken, and a
// taken state saving and restoring to itself.

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
    struct Sound
    {
        std::vector<float> normalised, plain;
        float materials[3] {};
        int program = 0;
        int patchChanges = 0;

        explicit Sound (DorrikProcessor& p)
        {
            for (auto* param : p.getParameters())
            {
                auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
                normalised.push_back (ranged->getValue());
                plain.push_back (p.apvts.getRawParameterValue (ranged->getParameterID())->load());
            }
            for (int body = 0; body < 3; ++body)
                materials[body] = p.getMaterial (body);
            program = p.getCurrentProgram();
            patchChanges = p.patchChanges.load();
        }

        // Names the first difference on stderr.
        bool sameSound (const Sound& o, DorrikProcessor& p) const
        {
            const auto& params = p.getParameters();
            for (size_t i = 0; i < plain.size(); ++i)
            {
                if (normalised[i] != o.normalised[i] || plain[i] != o.plain[i])
                {
                    std::fprintf (stderr, "state fuzzer: %s was %.9g (%.9g), is %.9g (%.9g)\n",
                                  static_cast<juce::RangedAudioParameter*> (params[(int) i])->getParameterID().toRawUTF8(),
                                  (double) plain[i], (double) normalised[i], (double) o.plain[i], (double) o.normalised[i]);
                    return false;
                }
            }
            for (int body = 0; body < 3; ++body)
            {
                if (materials[body] != o.materials[body])
                {
                    std::fprintf (stderr, "state fuzzer: material %d was %.9g, is %.9g\n", body,
                                  (double) materials[body], (double) o.materials[body]);
                    return false;
                }
            }
            if (program != o.program)
            {
                std::fprintf (stderr, "state fuzzer: program was %d, is %d\n", program, o.program);
                return false;
            }
            return true;
        }
    };

    void check (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "state fuzzer: %s\n", what);
            std::abort();
        }
    }

    void checkSane (DorrikProcessor& p)
    {
        for (auto* param : p.getParameters())
        {
            auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
            const auto normalised = ranged->getValue();
            const auto plain = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
            const auto& range = ranged->getNormalisableRange();
            check (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, "normalised value outside 0..1");
            check (std::isfinite (plain) && plain >= range.start && plain <= range.end, "plain value outside its range");
        }
        for (int body = 0; body < 3; ++body)
        {
            const auto m = p.getMaterial (body);
            check (std::isfinite (m) && m >= 0.0f && m <= 5.0f, "material not a finite position in 0..5");
        }
    }

    // The program number a short whole number in the tree stands for; -1 when
    // the text is of another form (its reading is left to the unit tests).
    bool plainProgram (const juce::var& v, int& program)
    {
        if (v.isVoid())
        {
            program = 0;
            return true;
        }
        const auto text = v.toString();
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
        if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
            return false;
        program = text.getIntValue();
        return true;
    }

    bool headerRefused (const std::uint8_t* data, size_t size)
    {
        if (size <= 8)
            return true;
        const auto word = [data] (int at) {
            return (std::uint32_t) data[at] | ((std::uint32_t) data[at + 1] << 8)
                   | ((std::uint32_t) data[at + 2] << 16) | ((std::uint32_t) data[at + 3] << 24);
        };
        return word (0) != 0x21324356 || (std::int32_t) word (4) <= 0;
    }

    struct Harness
    {
        juce::ScopedJuceInitialiser_GUI juce; // the parameter tree starts a timer
        DorrikProcessor processor;
        juce::MemoryBlock start;
        bool atStart = true; // the processor holds the start state

        Harness() { processor.getStateInformation (start); }
    };

    Harness* harness = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = new Harness(); // lives as long as the fuzzer
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = harness->processor;

    // every input starts from the same sound, so that a finding replays from its input alone
    if (! harness->atStart)
        p.setStateInformation (harness->start.getData(), (int) harness->start.getSize());
    harness->atStart = false;
    const Sound before (p);

    p.setStateInformation (data, (int) size);
    checkSane (p);

    const Sound after (p);
    const auto taken = after.patchChanges - before.patchChanges;
    check (taken == 0 || taken == 1, "patchChanges moved by more than one");

    if (taken == 0)
    {
        check (after.sameSound (before, p), "ignored data changed the sound");
        harness->atStart = true;
        return 0;
    }

    check (! headerRefused (data, size), "data with a bad header was taken");

    // the host reads back each parameter at its restored value, not where it stood before
    for (auto* param : p.getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
        const auto plain = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
        check (std::abs (ranged->getValue() - ranged->convertTo0to1 (plain)) <= 1e-6f, "a parameter does not read as its restored value");
    }
    check (p.apvts.state.getType() == juce::Identifier ("Dorrik"), "restored tree is not of type Dorrik");

    int program = 0;
    if (plainProgram (p.getStateProperty ("program"), program))
        check (after.program == juce::jlimit (0, p.getNumPrograms() - 1, program), "the host reads another program than the restored one");

    // what we took, we save and read back as the same sound
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    const Sound again (p);
    check (again.patchChanges == after.patchChanges + 1, "a saved state was not taken back");
    check (again.sameSound (after, p), "a saved state did not restore the same sound");
    return 0;
}
