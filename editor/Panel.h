#pragma once

// The whole editor surface: header, stage, body and interaction block, six
// tabbed pages, the bottom strip and the on-screen keyboard, laid out on a
// fixed 1060 x 800 canvas that the editor window scales as a whole.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EnvGraph.h"
#include "editor/KeyFocus.h"
#include "editor/Knob.h"
#include "editor/LfoStrip.h"
#include "editor/LookAndFeel.h"
#include "editor/Segmented.h"
#include "editor/Stage.h"
#include "editor/Stepper.h"
#include "processor/PluginProcessor.h"
#include "randomise/Randomise.h"

#include <functional>
#include <memory>
#include <vector>

namespace Dorrik::UI
{

// The preset box. The framework's box stays silent when the user picks the
// entry it already shows; this one hands every pick to onChange, so that
// picking the current preset loads it again.
class PresetBox : public juce::ComboBox
{
public:
    void showPopup() override;

    // What a pick from the pop-up does: select the item and call onChange.
    void pick (int itemId);
};

// A rectangle of the panel's design canvas.
struct CanvasArea
{
    int x, y, width, height;
    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
    juce::Rectangle<int> rect() const { return { x, y, width, height }; }
};

class Panel : public juce::Component, private juce::Timer
{
public:
    explicit Panel (DorrikProcessor& processor);
    ~Panel() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    // Public so that tests and benchmarks can drive one tick directly.
    void timerCallback() override;

    void selectBody (int body);
    void showTab (int tab);
    void refreshPresetBox();

    // Value texts handed to the steppers and the cutoff knob, and the envelope
    // pictures' shapes from the current parameters.
    static juce::String transposeText (int v);
    static juce::String octaveText (int v);
    static juce::String vowelText (float x);
    static juce::String tuneText (float x);
    EnvGraph::Shape ampShape() const;
    EnvGraph::Shape filterShape() const;
    EnvGraph::Shape modShape() const;

    // The material caption for position m of the given body, from the body's
    // current material parameters.
    juce::String materialCaption (int body, float m) const;

    // What the header meter and readout show for a peak and a limiter gain.
    static float meterLevelDb (float peak);
    static float meterFraction (float peak);
    static juce::String limitingText (float gain);

    // Colours::bodyA, bodyB or bodyC; anything but 0 and 1 counts as C.
    static juce::Colour bodyColour (int body);

    // The design canvas every bound lies on.
    static constexpr int canvasWidth = 1060;
    static constexpr int canvasHeight = 800;

    // Areas of the canvas that the layout, the paint and the partial repaints share.
    using Area = CanvasArea;
    static constexpr Area headerArea { 0, 0, canvasWidth, 52 };
    static constexpr Area meterArea { 948, 22, 96, 8 };
    static constexpr Area readoutArea { 948, 32, 96, 14 };
    static constexpr Area meterRepaintArea { 940, 10, 120, 40 };
    static constexpr Area stageArea { 0, headerArea.bottom(), 520, 510 };
    static constexpr Area bodyArea { stageArea.right(), stageArea.y, canvasWidth - stageArea.right(), 138 };
    static constexpr Area materialCaptionArea { bodyArea.x, 128, bodyArea.width, 34 };
    static constexpr Area tabBarArea { bodyArea.x, 306, bodyArea.width, 32 };
    static constexpr Area pageArea { bodyArea.x, tabBarArea.bottom(), bodyArea.width, stageArea.bottom() - tabBarArea.bottom() };
    static constexpr Area keyboardBand { 0, 724, canvasWidth, canvasHeight - 724 };

    DorrikProcessor& processor;
    juce::AudioProcessorValueTreeState& state { processor.apvts };
    LookAndFeel lookAndFeel;
    int selectedBody = 0;
    int currentTab = 0;

    PresetBox presetBox;
    juce::TextButton prevButton { "<" }, nextButton { ">" }, panicButton { "All notes off" },
        randomButton { "Random..." }, loadButton { "Load" }, saveButton { "Save" };
    std::unique_ptr<juce::FileChooser> chooser;
    bool chooserOpen = false;
    juce::File lastFolder;
    juce::Random random;
    std::vector<Dorrik::Randomise::Result> history;
    juce::String shownName;

    Stepper transposeStepper { state, transposeText };
    Stage stage { processor };
    Segmented bodySelector { state, { "A", "B", "C" }, Colours::bodyA };
    Segmented shapeSelector { state, topologyChoices, Colours::ink }, scanSelector { state, pathChoices, Colours::ink };
    Stepper octaveStepper { state, octaveText };
    juce::Slider materialSlider;
    juce::String materialText;
    Segmented contactSelector { state, contactChoices, Colours::ink };
    Knob coupleKnob { state, "Coupling", Colours::ink }, rangeKnob { state, "Range", Colours::ink },
        swayKnob { state, "Sway", Colours::ink }, swayRateKnob { state, "Sway rate", Colours::ink },
        warpKnob { state, "Warp B>A", Colours::ink }, mixKnob { state, "Mix", Colours::ink };

    juce::OwnedArray<juce::TextButton> tabs;
    juce::Component pages[6];

    Knob tensionKnob { state, "Tension", Colours::bodyA }, weightKnob { state, "Weight", Colours::bodyA },
        sustainKnob { state, "Sustain", Colours::bodyA }, springKnob { state, "Springiness", Colours::bodyA },
        nonlinearKnob { state, "Nonlinear", Colours::bodyA }, hidampKnob { state, "High damp", Colours::bodyA },
        hardnessKnob { state, "Hardness", Colours::bodyA }, sizeKnob { state, "Size", Colours::bodyA };
    Segmented cContactSelector { state, cContactChoices, Colours::bodyC }, cMotionSelector { state, cMotionChoices, Colours::bodyC };
    Segmented strikeTargetSelector { state, targetChoices, Colours::ink }, hammerSelector { state, hammerChoices, Colours::ink };
    juce::ToggleButton cSyncToggle { "Tempo sync" }, cRetrigToggle { "Restart path on each phrase" };
    Knob cCoupleKnob { state, "Strength", Colours::bodyC }, cRangeKnob { state, "Range", Colours::bodyC },
        cSpeedKnob { state, "Speed", Colours::bodyC }, cDepthKnob { state, "Path size", Colours::bodyC },
        cAngleKnob { state, "Angle", Colours::bodyC }, cLevelKnob { state, "Level", Colours::bodyC };
    Knob strikeKnob { state, "Strike level", Colours::ink }, strikePosKnob { state, "Position", Colours::ink },
        pullDepthKnob { state, "Depth", Colours::ink }, pullTimeKnob { state, "Pull time", Colours::ink },
        pullAutoKnob { state, "Auto release", Colours::ink }, pullRingKnob { state, "Ring after", Colours::ink };
    juce::ComboBox cDivBox;
    juce::Label cDivLabel { {}, "Cycle" };
    Knob cutoffKnob { state, "Cutoff", Colours::ink }, resKnob { state, "Res", Colours::ink },
        envAmtKnob { state, "Env amt", Colours::ink }, envDecayKnob { state, "Decay", Colours::ink };
    Knob driveKnob { state, "Drive", Colours::ink }, holdKnob { state, "Level hold", Colours::ink },
        driftKnob { state, "Drift", Colours::ink }, widthKnob { state, "Width", Colours::ink };
    juce::ToggleButton chorusOnToggle { "Chorus" }, delayOnToggle { "Delay" }, delaySyncToggle { "Sync" },
        delayPingToggle { "Ping-pong" }, reverbOnToggle { "Reverb" };
    Knob chorusRateKnob { state, "Rate", Colours::fx }, chorusDepthKnob { state, "Depth", Colours::fx },
        chorusSpreadKnob { state, "Spread", Colours::fx }, chorusMixKnob { state, "Mix", Colours::fx },
        delayTimeKnob { state, "Time", Colours::fx }, delayFeedbackKnob { state, "Feedback", Colours::fx },
        delayToneKnob { state, "Tone", Colours::fx }, delayMixKnob { state, "Mix", Colours::fx },
        reverbSizeKnob { state, "Decay", Colours::fx }, reverbDampKnob { state, "Damping", Colours::fx },
        reverbPredelayKnob { state, "Predelay", Colours::fx }, reverbMixKnob { state, "Mix", Colours::fx };
    juce::ComboBox delayDivBox;
    juce::Label delayDivLabel { {}, "Division" };
    Knob attackKnob { state, "Attack", Colours::ink }, releaseKnob { state, "Release", Colours::ink };
    Knob motionKnob { state, "Physics rate", Colours::ink }, trimKnob { state, "Patch level", Colours::ink },
        volumeKnob { state, "Volume", Colours::ink };
    Knob ampDecayKnob { state, "Decay", Colours::ink }, ampSustainKnob { state, "Sustain", Colours::ink },
        fAttackKnob { state, "Attack", Colours::ink }, fSustainKnob { state, "Sustain", Colours::ink },
        fReleaseKnob { state, "Release", Colours::ink };
    Knob modAttackKnob { state, "Attack", Colours::mod }, modDecayKnob { state, "Decay", Colours::mod },
        modSustainKnob { state, "Sustain", Colours::mod }, modReleaseKnob { state, "Release", Colours::mod },
        modAmtKnob { state, "Amount", Colours::mod };
    Segmented filterTypeSelector { state, filterTypeChoices, Colours::ink };
    int shownFilterType = -1;
    juce::ToggleButton envInvertToggle { "Invert env" };
    juce::ComboBox modDestBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modDestAttachment;
    EnvGraph ampGraph { Colours::ink, [this] { return ampShape(); } },
        filterGraph { Colours::ink, [this] { return filterShape(); } },
        modGraph { Colours::mod, [this] { return modShape(); } };
    LfoStrip lfo1Strip { state, 1 }, lfo2Strip { state, 2 };
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> delayDivAttachment, cDivAttachment;
    juce::MidiKeyboardComponent keyboard { processor.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard };
    KeyFocus keyFocus { *this, keyboard, processor.keyboardState };
    float shownPeak = 0.0f, shownGain = 1.0f;
    int shownProgram = -1;

private:
    void addButtonAttachment (const juce::String& id, juce::Button& button);
    void materialChanged();
    float raw (const char* id) const;
    // The slider under the mouse pointer, which the arrow keys step.
    juce::Slider* sliderUnderMouse();
    juce::Slider* keySteppedSlider = nullptr;

    // Random menu, undo history and patch files
public:
    // The most sounds the undo history keeps; the oldest goes first.
    static constexpr size_t historyLimit = 30;

    // The "Random..." menu, shown asynchronously at the random button, and
    // what choosing its item `id` does (0: dismissed).
    void randomMenu();
    juce::PopupMenu buildRandomMenu() const;
    void randomChosen (int id);

    // What the menu calls with the chosen ID, perhaps after the panel has gone.
    std::function<void (int)> randomMenuAnswer();

    // Saves the current sound to the history, runs make under the wait cursor
    // and puts its result on the processor.
    void randomise (std::function<Dorrik::Randomise::Result()> make);

    // Back to the newest sound of the history, which it leaves.
    void undo();

    // The save and load dialogs, and what they do with the chosen file.
    void savePatch();
    void loadPatch();
    void savePatchAs (const juce::File& chosen);
    void loadPatchFrom (const juce::File& file);

    // Where both dialogs start (outcome tells when the patch folder could
    // not be made), and the file the save dialog proposes.
    juce::File patchStartFolder (juce::Result& outcome) const;
    juce::File patchStartFolder() const;
    juce::File proposedPatchFile (const juce::File& folder) const;
    juce::File proposedPatchFile() const;

    // The file a name chosen in the save dialog is written to.
    static juce::File patchFileFor (const juce::File& chosen);

    // Hands the dialogs' start folder to open; when the patch folder cannot
    // be made, says why first and then opens in the nearest folder there is.
    void inStartFolder (std::function<void (const juce::File&)> open);

    // What the menu's items call; tests put their own here.
    struct Generators
    {
        std::function<Dorrik::Randomise::Result (DorrikProcessor&, const Dorrik::Randomise::Result&,
                                                 Dorrik::Randomise::Character, int, juce::Random&)>
            generate = Dorrik::Randomise::generate;
        std::function<Dorrik::Randomise::Result (DorrikProcessor&, juce::Random&)> crossbreed = Dorrik::Randomise::crossbreed;
        std::function<Dorrik::Randomise::Result (DorrikProcessor&, const Dorrik::Randomise::Result&, float, juce::Random&)>
            vary = Dorrik::Randomise::vary;
    } generators;

    // Shows a message box; tests put their own here.
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showAlert;

private:
    // Load, Save and the alerts they show.
    void wireFiles();
    void pushHistory();
    void putSound (const Dorrik::Randomise::Result& sound);
    void warn (const juce::String& message, std::function<void()> then = nullptr);

    // A chooser of patch files titled title, unless one is open already;
    // use gets the file chosen.
    void openChooser (const juce::String& title, const juce::File& start, int flags,
                      std::function<void (Panel&, const juce::File&)> use);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace Dorrik::UI
