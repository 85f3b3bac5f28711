/*
 * Gives the panel's widgets fixed pixel positions. Evenly spaced knobs go through placeRow, while
 * other widgets get their bounds directly. Some controls share a slot and take turns being
 * visible, so their bounds overlap. The numbers also have to agree with the labels and dividers
 * that paint draws.
 */
#include "editor/Panel.h"

namespace Dorrik::UI
{

namespace
{
    // Knobs side by side from x, each one width wide.
    void placeRow (std::initializer_list<Knob*> row, int x, int y, int width, int height)
    {
        // x is a by-value copy that advances with each knob: six knobs 87 wide from 528 end at
        // 1050.
        for (auto* knob : row)
        {
            knob->setBounds (x, y, width, height);
            x += width;
        }
    }
} // namespace

// Every bound is on the fixed design canvas: the panel never reads its own
// size, the editor scales it as a whole.
void Panel::resized()
{
    prevButton.setBounds (196, 12, 30, 28);
    presetBox.setBounds (230, 12, 180, 28);
    nextButton.setBounds (414, 12, 30, 28);
    randomButton.setBounds (454, 12, 84, 28);
    loadButton.setBounds (544, 12, 52, 28);
    saveButton.setBounds (600, 12, 52, 28);
    transposeStepper.setBounds (708, 12, 130, 28);
    panicButton.setBounds (846, 12, 92, 28);
    stage.setBounds (stageArea.rect());

    bodySelector.setBounds (934, 60, 110, 26);
    shapeSelector.setBounds (588, 92, 130, 26);
    scanSelector.setBounds (772, 92, 272, 26);
    octaveStepper.setBounds (588, 124, 100, 26);
    materialSlider.setBounds (536, 154, 508, 18);
    contactSelector.setBounds (844, 196, 200, 26);
    placeRow ({ &coupleKnob, &rangeKnob, &swayKnob, &swayRateKnob, &warpKnob, &mixKnob }, 528, 224, 87, 80);

    // A step of 89 with a width of 86 leaves 3 pixels between tabs.
    for (int i = 0; i < tabs.size(); ++i)
        tabs[i]->setBounds (530 + 89 * i, 308, 86, 28);
    // The pages lie on top of each other in one area. Bounds are relative to the parent, so the
    // small coordinates in the page sections below count from the page's corner.
    for (auto& page : pages)
        page.setBounds (pageArea.rect());

    // Physics
    placeRow ({ &tensionKnob, &weightKnob, &sustainKnob, &springKnob }, 8, 16, 131, 80);
    placeRow ({ &nonlinearKnob, &hidampKnob, &hardnessKnob, &sizeKnob }, 8, 102, 131, 80);

    // Surface C
    cContactSelector.setBounds (256, 8, 276, 26);
    cMotionSelector.setBounds (70, 42, 462, 26);
    placeRow ({ &cCoupleKnob, &cRangeKnob, &cSpeedKnob, &cDepthKnob, &cAngleKnob, &cLevelKnob }, 8, 80, 87, 80);
    // Lies within the slot of cSpeedKnob, third in the row at 8 + 2 * 87 = 182; timerCallback
    // shows one or the other by cSync.
    cDivBox.setBounds (188, 94, 75, 26);
    cDivLabel.setBounds (182, 134, 87, 16);
    cSyncToggle.setBounds (12, 172, 120, 24);
    cRetrigToggle.setBounds (140, 172, 280, 24);

    // Strike
    strikeTargetSelector.setBounds (106, 8, 120, 26);
    hammerSelector.setBounds (244, 8, 288, 26);
    // The four pull knobs come last, so hiding them leaves no gap in the row.
    placeRow ({ &strikeKnob, &strikePosKnob, &pullDepthKnob, &pullTimeKnob, &pullAutoKnob, &pullRingKnob }, 8, 48, 87, 80);

    // Tone
    placeRow ({ &driveKnob, &holdKnob, &driftKnob, &widthKnob }, 8, 30, 131, 80);

    // Effects: chorus, delay and reverb columns
    chorusOnToggle.setBounds (12, 6, 158, 24);
    placeRow ({ &chorusRateKnob, &chorusDepthKnob }, 8, 32, 87, 80);
    placeRow ({ &chorusSpreadKnob, &chorusMixKnob }, 8, 116, 87, 80);
    delayOnToggle.setBounds (186, 6, 158, 24);
    placeRow ({ &delayTimeKnob, &delayFeedbackKnob }, 182, 32, 87, 80);
    placeRow ({ &delayToneKnob, &delayMixKnob }, 182, 116, 87, 80);
    // Overlaps delayTimeKnob, which fills 182 to 269; delaySync decides which is visible.
    delayDivBox.setBounds (190, 50, 71, 26);
    delayDivLabel.setBounds (182, 86, 87, 16);
    delaySyncToggle.setBounds (186, 198, 66, 22);
    delayPingToggle.setBounds (254, 198, 96, 22);
    reverbOnToggle.setBounds (360, 6, 158, 24);
    placeRow ({ &reverbSizeKnob, &reverbDampKnob }, 356, 32, 87, 80);
    placeRow ({ &reverbPredelayKnob, &reverbMixKnob }, 356, 116, 87, 80);

    // Output
    placeRow ({ &motionKnob, &trimKnob, &volumeKnob }, 8, 30, 104, 80);

    // Bottom strip: volume envelope, filter, LFO 1, LFO 2, modulation envelope
    ampGraph.setBounds (14, 596, 196, 54);
    // Four knobs of 49 match the 196 wide graph above.
    placeRow ({ &attackKnob, &ampDecayKnob, &ampSustainKnob, &releaseKnob }, 14, 654, 49, 66);
    filterTypeSelector.setBounds (284, 568, 264, 22);
    filterGraph.setBounds (232, 596, 180, 54);
    placeRow ({ &fAttackKnob, &envDecayKnob, &fSustainKnob, &fReleaseKnob }, 232, 654, 45, 66);
    placeRow ({ &cutoffKnob, &resKnob, &envAmtKnob }, 422, 600, 42, 76);
    envInvertToggle.setBounds (426, 694, 122, 22);
    // The blocks of this strip stand 22 pixels apart with the painted dividers midway, such as 701
    // between 690 and 712. Move both together.
    lfo1Strip.setBounds (570, 570, 120, 150);
    lfo2Strip.setBounds (712, 570, 120, 150);
    modDestBox.setBounds (950, 568, 98, 22);
    modGraph.setBounds (854, 596, 138, 54);
    // Graph, gap and knob add up to 138 + 2 + 52 = 192, the width of the four knobs below.
    modAmtKnob.setBounds (994, 592, 52, 58);
    placeRow ({ &modAttackKnob, &modDecayKnob, &modSustainKnob, &modReleaseKnob }, 854, 654, 48, 66);

    keyboard.setBounds (16, 736, 1028, 54);
    // The width is split over 36 white keys: five octaves plus the top C, notes 36 to 96.
    keyboard.setKeyWidth (1028.0f / 36.0f);
    keyboard.setLowestVisibleKey (36);
}

} // namespace Dorrik::UI
