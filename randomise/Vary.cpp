/*
 * Makes variations by copying a sanitised base for each attempt, nudging its continuous values and
 * the positions of B and C, and handing the copy to be judged.
 */
#include "randomise/Generation.h"

#include <cmath>

namespace Dorrik::Randomise
{

Result vary (DorrikProcessor& processor, const Result& base, float amount, juce::Random& random)
{
    auto& lab = processor.getLab();
    auto start = base;
    sanitise (start, lab);
    // A non-finite amount would spoil every nudged value.
    if (! std::isfinite (amount))
        amount = 0.0f;

    return firstAccepted ([&] (int attempt)
    {
        // A fresh copy each time, so jitter does not build up over attempts.
        auto v = start;
        // At amount 0.55 a draw of 0.5 moves a value by 0.0825.
        for (auto& [id, value] : v.params)
            if (partOf (id) != 0 && isContinuous (id))
                value = juce::jlimit (0.0f, 1.0f, value + triangular (random) * amount * 0.3f);

        // Body A stays put; B and Surface C move around it.
        for (const auto* id : { "b_x", "b_y", "c_x", "c_y" })
        {
            auto& position = v.params[id];
            position = juce::jlimit (-2.2f, 2.2f, position + triangular (random) * amount * 0.35f);
        }

        judge (lab, v, Any, attempt);
        return v;
    });
}

} // namespace Dorrik::Randomise
