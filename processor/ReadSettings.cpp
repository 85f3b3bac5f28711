/*
 * Copies the parameter values into the plain fields of the processor, split into a setup step and
 * a fast repeated one. bindSettings builds a list tying each source atomic to the address of one
 * field and a rule for converting the value; readSettings walks that list and overwrites the
 * fields. The targets lie in settings, with its bodies and LFOs, and in the chorus, delay and
 * reverb members. Since the list holds raw addresses, those fields must stay where they are while
 * the bindings are in use.
 */
#include "processor/PluginProcessor.h"

#include <cmath>

// Every field's source atomic is looked up once here, in the order the
// settings are read, so that readSettings on the audio thread is a plain walk
// over the list with no string building and no hashing.
void DorrikProcessor::bindSettings()
{
    using Kind = Binding::Kind;
    // Starting from an empty list lets a second call replace the bindings instead of doubling
    // them.
    bindings.clear();

    auto add = [this] (const juce::String& id, Kind kind, void* target, const float* table = nullptr, int size = 0)
    {
        // The target loses its type here, so kind alone records what to cast it back to. The
        // helpers below take typed references for that reason: raw binds only a float, whole only
        // an int and flag only a bool.
        bindings.push_back ({ paramValues.at (id), kind, target, table, size });
    };
    auto raw = [&] (const juce::String& id, float& f) { add (id, Kind::raw, &f); };
    auto whole = [&] (const juce::String& id, int& i) { add (id, Kind::truncated, &i); };
    auto flag = [&] (const juce::String& id, bool& b) { add (id, Kind::flag, &b); };
    auto beats = [&] (const juce::String& id, float& f, const float* table, int size) { add (id, Kind::beats, &f, table, size); };

    for (int b = 0; b < 3; ++b)
    {
        auto& body = settings.bodies[b];
        const juce::String p (Dorrik::bodyPrefixes[b]);
        raw (p + "tension", body.tension);
        raw (p + "weight", body.weight);
        raw (p + "sustain", body.sustain);
        raw (p + "spring", body.spring);
        raw (p + "nonlinear", body.nonlinear);
        raw (p + "hidamp", body.hidamp);
        raw (p + "hardness", body.hardness);
        raw (p + "size", body.size);
        whole (p + "topology", body.topology);
        whole (p + "path", body.path);
        whole (p + "octave", body.octave);
        raw (p + "x", body.x);
        raw (p + "y", body.y);
    }

    auto& s = settings;
    raw ("motion", s.motion);
    whole ("contact", s.contact);
    raw ("couple", s.couple);
    raw ("range", s.range);
    raw ("sway", s.sway);
    raw ("swayRate", s.swayRate);
    raw ("warp", s.warp);
    raw ("mix", s.mix);
    whole ("cContact", s.cContact);
    raw ("cCouple", s.cCouple);
    raw ("cRange", s.cRange);
    whole ("cMotion", s.cMotion);
    raw ("cSpeed", s.cSpeed);
    flag ("cSync", s.cSync);
    raw ("cDepth", s.cDepth);
    raw ("cAngle", s.cAngle);
    flag ("cRetrig", s.cRetrig);
    raw ("cLevel", s.cLevel);
    // The table's size travels with its address, so readSettings can limit the index without
    // knowing which table it has.
    beats ("cDiv", s.cDivBeats, Dorrik::cDivBeats, (int) std::size (Dorrik::cDivBeats));
    raw ("strike", s.strike);
    raw ("strikePos", s.strikePos);
    whole ("strikeTarget", s.strikeTarget);
    whole ("hammer", s.hammer);
    raw ("pullDepth", s.pullDepth);
    raw ("pullTime", s.pullTime);
    raw ("pullAuto", s.pullAuto);
    raw ("pullRing", s.pullRing);
    raw ("cutoff", s.cutoff);
    raw ("res", s.res);
    raw ("envAmt", s.envAmt);
    raw ("envDecay", s.envDecay);
    raw ("drive", s.drive);
    raw ("hold", s.hold);
    raw ("drift", s.drift);
    raw ("width", s.width);
    raw ("attack", s.attack);
    raw ("release", s.release);
    raw ("ampDecay", s.ampDecay);
    raw ("ampSustain", s.ampSustain);
    raw ("fAttack", s.fAttack);
    raw ("fSustain", s.fSustain);
    raw ("fRelease", s.fRelease);
    whole ("filterType", s.filterType);
    flag ("envInvert", s.envInvert);

    for (int n = 0; n < 2; ++n)
    {
        auto& lfo = s.lfo[n];
        // The IDs count from 1 and the array from 0, so s.lfo[0] is filled from "lfo1Shape",
        // "lfo1Rate" and so on.
        const juce::String p = "lfo" + juce::String (n + 1);
        whole (p + "Shape", lfo.shape);
        raw (p + "Rate", lfo.rate);
        flag (p + "Sync", lfo.sync);
        beats (p + "Div", lfo.divBeats, Dorrik::lfoDivBeats, (int) std::size (Dorrik::lfoDivBeats));
        raw (p + "Fade", lfo.fade);
        whole (p + "Dest", lfo.dest);
        raw (p + "Amt", lfo.amount);
    }

    raw ("modAttack", s.modAttack);
    raw ("modDecay", s.modDecay);
    raw ("modSustain", s.modSustain);
    raw ("modRelease", s.modRelease);
    whole ("modDest", s.modDest);
    raw ("modAmt", s.modAmt);

    // From here on the targets are members of the processor itself, not of settings.
    flag ("chorusOn", chorusOn);
    raw ("chorusRate", chorusRate);
    raw ("chorusDepth", chorusDepth);
    raw ("chorusSpread", chorusSpread);
    raw ("chorusMix", chorusMix);
    flag ("delayOn", delayOn);
    flag ("delaySync", delaySync);
    flag ("delayPing", delayPing);
    raw ("delayTime", delayTime);
    raw ("delayFeedback", delayFeedback);
    raw ("delayTone", delayTone);
    raw ("delayMix", delayMix);
    beats ("delayDiv", delayDivBeats, Dorrik::delayDivBeats, (int) std::size (Dorrik::delayDivBeats));
    flag ("reverbOn", reverbOn);
    raw ("reverbSize", reverbSize);
    raw ("reverbDamp", reverbDamp);
    raw ("reverbPredelay", reverbPredelay);
    raw ("reverbMix", reverbMix);
}

// Needs bindSettings to have run; with an empty list it leaves the fields alone.
void DorrikProcessor::readSettings()
{
    using Kind = Binding::Kind;
    for (const auto& b : bindings)
    {
        // A host may leave NaN in a parameter; the field keeps its last value.
        const float v = b.source->load();
        // Infinities are skipped as well. The test has to come before the switch, because
        // converting a non-finite float to int is undefined.
        if (! std::isfinite (v))
            continue;

        switch (b.kind)
        {
            case Kind::raw:       *static_cast<float*> (b.target) = v; break;
            // The fraction is dropped, so 2.9 becomes 2.
            case Kind::truncated: *static_cast<int*> (b.target) = (int) v; break;
            // Exactly 0.5 counts as off.
            case Kind::flag:      *static_cast<bool*> (b.target) = v > 0.5f; break;
            // The value is an index into the table, not a number of beats. It is held inside the
            // table: with 8 entries, -1 reads entry 0 and 8 reads entry 7.
            case Kind::beats:
                *static_cast<float*> (b.target) = b.table[juce::jlimit (0, b.tableSize - 1, (int) v)];
                break;
        }
    }
}
