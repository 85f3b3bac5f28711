/*
 * Builds the editor panel, connects its controls to the plugin's parameters and takes them down
 * again in a safe order. Most controls are bound once in the constructor, but those describing a
 * body are shared by the three bodies, and selectBody rebinds them to the chosen one's parameter
 * ids. Preset changes, the stage and the body selector therefore all end in selectBody, which also
 * brings the material slider up to date. That slider has no attachment: materialChanged passes on
 * the user's moves, while values set by the panel are sent silently.
 */
#include "editor/Panel.h"

#include "processor/Presets.h"

namespace Dorrik::UI
{

namespace
{
    // The position of a name is its page's index in pages, and the constructor fills the pages by
    // that index. Only the counts are checked at compile time, so reordering the names means
    // moving the controls too.
    const char* const tabNames[] { "Physics", "Surface C", "Strike", "Tone", "Effects", "Output" };
    // These are joined to a body prefix to form parameter ids. The order has to match the knob
    // list in selectBody, where only the lengths are compared.
    const char* const bodySuffixes[] { "tension", "weight", "sustain", "spring", "nonlinear", "hidamp", "hardness", "size" };

    // A dial still being dragged when the editor closes would leave the host
    // inside a change gesture, since its attachment goes before the dial does:
    // end such drags while the attachments are still there.
    void endDrags (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // getThumbBeingDragged gives -1 while no thumb is held, so sliders at rest are left
            // alone.
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getThumbBeingDragged() >= 0)
            {
                const auto centre = slider->getLocalBounds().getCentre().toFloat();
                const auto now = juce::Time::getCurrentTime();
                // The slider ends its drag, and tells its listeners so, only on a mouse release,
                // so one is made up here at the slider's centre, marked as following a drag.
                slider->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 0.0f, 0.0f, 0.0f,
                                                   0.0f, 0.0f, slider, slider, now, centre, now, 1, true));
            }
            // Dials sit inside knobs, and many knobs inside pages, so the search has to go down
            // through all levels.
            endDrags (*child);
        }
    }

    void styleBoxLabel (juce::Label& label)
    {
        label.setFont (font (12.0f, false));
        label.setColour (juce::Label::textColourId, Colours::ink);
        label.setJustificationType (juce::Justification::centred);
    }
} // namespace

void PresetBox::showPopup()
{
    juce::PopupMenu menu;
    // The menu reuses the box's own item ids, so the result can go straight to pick. The framework
    // reports 0 for a dismissed menu, which is why no item may have that id.
    for (int i = 0; i < getNumItems(); ++i)
        menu.addItem (getItemId (i), getItemText (i), true, getItemId (i) == getSelectedId());

    auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                             .withItemThatMustBeVisible (getSelectedId())
                                             .withInitiallySelectedItem (getSelectedId())
                                             .withMinimumWidth (getWidth())
                                             .withMaximumNumColumns (1)
                                             .withStandardItemHeight (getHeight());
    menu.setLookAndFeel (&getLookAndFeel());
    // The menu returns at once and answers later, when the editor may have closed; the safe
    // pointer is null in that case.
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<PresetBox> (this)] (int result)
    {
        if (safe == nullptr)
            return;
        // Called for a dismissed menu as well: it tells the base box that its pop-up is gone,
        // without which the box would not open it again on the next click.
        safe->hidePopup();
        if (result != 0)
            safe->pick (result);
    });
}

void PresetBox::pick (int itemId)
{
    // The framework notifies only when the selection changes. Selecting silently and then calling
    // onChange by hand gives exactly one call per pick, whether or not the entry was already
    // selected.
    setSelectedId (itemId, juce::dontSendNotification);
    if (onChange != nullptr)
        onChange();
}

Panel::Panel (DorrikProcessor& p)
    : processor (p)
{
    // Child components inherit this look from the panel. It is a member, so the destructor has to
    // detach it before it goes.
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);

    // Item ids are the preset index plus one, because a combo box uses 0 for no selection. Preset
    // 0 has id 1, and onChange below subtracts the one again.
    for (int i = 0; i < (int) presets().size(); ++i)
        presetBox.addItem (presetName (i), i + 1);

    presetBox.onChange = [this]
    {
        // Choosing an entry always loads it, also the current one: that is how
        // the user gets back the stored preset after editing it.
        const int id = presetBox.getSelectedId();
        if (id > 0)
            processor.setCurrentProgram (id - 1);
        shownProgram = processor.getCurrentProgram();
        // Reselecting the same body rereads the material slider, which no attachment would update
        // after the load.
        selectBody (selectedBody);
    };

    // "<" and ">": the previous or next preset, round the list.
    const auto stepPreset = [this] (int step)
    {
        const int n = (int) presets().size();
        // The remainder of a negative number is negative in C++, hence the added n. With 10
        // presets, stepping back from 0 gives (-1 + 10) % 10 = 9, and stepping on from 9 gives 0.
        // The preset list must not be empty.
        processor.setCurrentProgram (((processor.getCurrentProgram() + step) % n + n) % n);
        refreshPresetBox();
        selectBody (selectedBody);
    };
    // The buttons keep copies of stepPreset, which is a local of this constructor; what it
    // captures is the panel, which owns the buttons.
    prevButton.onClick = [stepPreset] { stepPreset (-1); };
    nextButton.onClick = [stepPreset] { stepPreset (1); };

    // The click just counts up a request on the processor; this handler releases no notes itself.
    panicButton.onClick = [this] { ++processor.panicRequests; };

    randomButton.onClick = [this] { randomMenu(); };
    wireFiles();

    randomButton.setTooltip ("New random sounds, part-only changes, crossbreeds and undo");
    loadButton.setTooltip ("Load a patch file (.dorrik)");
    saveButton.setTooltip ("Save this sound as a patch file (.dorrik)");

    transposeStepper.bind ("transpose");

    for (auto* c : std::initializer_list<juce::Component*> { &presetBox, &prevButton, &nextButton, &randomButton,
                                                             &loadButton, &saveButton, &panicButton, &transposeStepper, &stage })
        addAndMakeVisible (c);

    stage.onSelect = [this] (int body) { selectBody (body); };

    setAccentProperty (*bodySelector.buttons[1], Colours::bodyB);
    setAccentProperty (*bodySelector.buttons[2], Colours::bodyC);
    for (auto* button : bodySelector.buttons)
    {
        button->getProperties().set ("tintOff", true);
        button->repaint();
    }
    // The selected body is a member of the panel and not a parameter, so this selector works
    // through callbacks where the others are bound to an id.
    bodySelector.getIndex = [this] { return selectedBody; };
    bodySelector.setIndex = [this] (int index) { selectBody (index); };

    materialSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    materialSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    materialSlider.setRange (0.0, 5.0, 0.01);
    materialSlider.onValueChange = [this] { materialChanged(); };

    for (auto* c : std::initializer_list<juce::Component*> { &bodySelector, &shapeSelector, &scanSelector, &octaveStepper, &materialSlider })
        addAndMakeVisible (c);

    contactSelector.bind ("contact");
    coupleKnob.bind ("couple");
    rangeKnob.bind ("range");
    swayKnob.bind ("sway");
    swayRateKnob.bind ("swayRate");
    warpKnob.bind ("warp");
    mixKnob.bind ("mix");
    for (auto* c : std::initializer_list<juce::Component*> { &contactSelector, &coupleKnob, &rangeKnob, &swayKnob,
                                                             &swayRateKnob, &warpKnob, &mixKnob })
        addAndMakeVisible (c);

    static_assert (std::size (tabNames) == std::extent_v<decltype (pages)>);
    for (int i = 0; i < (int) std::size (tabNames); ++i)
    {
        // The array owns the buttons. They are added in page order, since showTab pairs tabs[i]
        // with pages[i].
        auto* tab = tabs.add (new juce::TextButton (tabNames[i]));
        tab->onClick = [this, i] { showTab (i); };
        addAndMakeVisible (tab);
    }

    // The pages start hidden; showTab at the end of the constructor reveals the first.
    for (auto& page : pages)
        addChildComponent (page);

    // These eight knobs are only placed here. Their parameters depend on the body, so selectBody
    // binds them.
    for (auto* knob : { &tensionKnob, &weightKnob, &sustainKnob, &springKnob, &nonlinearKnob, &hidampKnob, &hardnessKnob, &sizeKnob })
        pages[0].addAndMakeVisible (knob);

    // Surface C
    cContactSelector.bind ("cContact");
    cMotionSelector.bind ("cMotion");
    cCoupleKnob.bind ("cCouple");
    cRangeKnob.bind ("cRange");
    cSpeedKnob.bind ("cSpeed");
    cDepthKnob.bind ("cDepth");
    cAngleKnob.bind ("cAngle");
    cLevelKnob.bind ("cLevel");
    setAccentProperty (cSyncToggle, Colours::bodyC);
    addButtonAttachment ("cSync", cSyncToggle);
    setAccentProperty (cRetrigToggle, Colours::bodyC);
    addButtonAttachment ("cRetrig", cRetrigToggle);
    // The list has to be filled before the attachment is made. The attachment selects the
    // parameter's current choice at once and works out the entry from the number of items: with 5
    // items, a normalised value of 0.5 picks index 2.
    cDivBox.addItemList (cDivChoices, 1);
    cDivAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, "cDiv", cDivBox);
    styleBoxLabel (cDivLabel);
    for (auto* c : std::initializer_list<juce::Component*> { &cContactSelector, &cMotionSelector, &cCoupleKnob, &cRangeKnob, &cSpeedKnob,
                                                             &cDepthKnob, &cAngleKnob, &cLevelKnob, &cSyncToggle, &cRetrigToggle })
        pages[1].addAndMakeVisible (c);
    // Added without being made visible, so the box and its label start hidden, unlike the controls
    // above.
    pages[1].addChildComponent (cDivBox);
    pages[1].addChildComponent (cDivLabel);

    // Strike
    strikeTargetSelector.bind ("strikeTarget");
    hammerSelector.bind ("hammer");
    strikeKnob.bind ("strike");
    strikePosKnob.bind ("strikePos");
    pullDepthKnob.bind ("pullDepth");
    pullTimeKnob.bind ("pullTime");
    pullAutoKnob.bind ("pullAuto");
    pullRingKnob.bind ("pullRing");
    for (auto* c : std::initializer_list<juce::Component*> { &strikeTargetSelector, &hammerSelector, &strikeKnob, &strikePosKnob,
                                                             &pullDepthKnob, &pullTimeKnob, &pullAutoKnob, &pullRingKnob })
        pages[2].addAndMakeVisible (c);

    // Tone
    driveKnob.bind ("drive");
    holdKnob.bind ("hold");
    driftKnob.bind ("drift");
    widthKnob.bind ("width");
    for (auto* knob : { &driveKnob, &holdKnob, &driftKnob, &widthKnob })
        pages[3].addAndMakeVisible (knob);

    // Effects
    {
        // Knobs and ids are paired by position. The assertion catches a missing entry but not two
        // swapped ones, which would leave a knob moving the wrong parameter.
        Knob* knobs[] { &chorusRateKnob, &chorusDepthKnob, &chorusSpreadKnob, &chorusMixKnob, &delayTimeKnob, &delayFeedbackKnob,
                        &delayToneKnob, &delayMixKnob, &reverbSizeKnob, &reverbDampKnob, &reverbPredelayKnob, &reverbMixKnob };
        const char* const ids[] { "chorusRate", "chorusDepth", "chorusSpread", "chorusMix", "delayTime", "delayFeedback",
                                  "delayTone", "delayMix", "reverbSize", "reverbDamp", "reverbPredelay", "reverbMix" };
        static_assert (std::size (knobs) == std::size (ids));
        for (size_t i = 0; i < std::size (ids); ++i)
            knobs[i]->bind (ids[i]);

        std::pair<const char*, juce::ToggleButton*> toggles[5] { { "chorusOn", &chorusOnToggle }, { "delayOn", &delayOnToggle },
                                                                 { "delaySync", &delaySyncToggle }, { "delayPing", &delayPingToggle },
                                                                 { "reverbOn", &reverbOnToggle } };
        for (auto& [id, toggle] : toggles)
        {
            addButtonAttachment (id, *toggle);
            pages[4].addAndMakeVisible (toggle);
        }
        // Bold marks the switches that turn a whole effect on, as against the sync and ping-pong
        // options of the delay.
        for (auto* toggle : { &chorusOnToggle, &delayOnToggle, &reverbOnToggle })
            toggle->getProperties().set ("bold", true);

        delayDivBox.addItemList (delayDivChoices, 1);
        delayDivAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, "delayDiv", delayDivBox);
        pages[4].addChildComponent (delayDivBox);
        styleBoxLabel (delayDivLabel);
        pages[4].addChildComponent (delayDivLabel);

        for (auto* knob : knobs)
            pages[4].addAndMakeVisible (knob);
    }

    // Output
    motionKnob.bind ("motion");
    trimKnob.bind ("trim");
    volumeKnob.bind ("volume");
    for (auto* knob : { &motionKnob, &trimKnob, &volumeKnob })
        pages[5].addAndMakeVisible (knob);

    // Bottom strip
    attackKnob.bind ("attack");
    ampDecayKnob.bind ("ampDecay");
    ampSustainKnob.bind ("ampSustain");
    releaseKnob.bind ("release");
    cutoffKnob.bind ("cutoff");
    resKnob.bind ("res");
    envAmtKnob.bind ("envAmt");
    fAttackKnob.bind ("fAttack");
    envDecayKnob.bind ("envDecay");
    fSustainKnob.bind ("fSustain");
    fReleaseKnob.bind ("fRelease");
    modAttackKnob.bind ("modAttack");
    modDecayKnob.bind ("modDecay");
    modSustainKnob.bind ("modSustain");
    modReleaseKnob.bind ("modRelease");
    modAmtKnob.bind ("modAmt");
    filterTypeSelector.bind ("filterType");
    addButtonAttachment ("envInvert", envInvertToggle);
    envInvertToggle.setTooltip ("The filter envelope closes the filter instead of opening it");
    modDestBox.addItemList (modDestChoices, 1);
    modDestAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, "modDest", modDestBox);
    modDestBox.setTooltip ("What the modulation envelope moves. It starts with the first note of a phrase.");

    // These belong to the panel itself and not to a page, so they stay in view whichever tab is
    // chosen.
    for (auto* knob : { &attackKnob, &ampDecayKnob, &ampSustainKnob, &releaseKnob, &fAttackKnob, &envDecayKnob, &fSustainKnob,
                        &fReleaseKnob, &cutoffKnob, &resKnob, &envAmtKnob, &modAttackKnob, &modDecayKnob, &modSustainKnob,
                        &modReleaseKnob, &modAmtKnob })
    {
        knob->setCompact (true);
        addAndMakeVisible (knob);
    }

    for (auto* c : std::initializer_list<juce::Component*> { &filterTypeSelector, &envInvertToggle, &modDestBox, &ampGraph,
                                                             &filterGraph, &modGraph, &lfo1Strip, &lfo2Strip })
        addAndMakeVisible (c);

    keyboard.setAvailableRange (24, 108);
    keyboard.setLowestVisibleKey (36);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xffd9dfe5));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff06090c));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, Colours::page);
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, Colours::bodyA);
    // The cast selects the overload taking a byte, where 0x4c of 255 is about 30 percent; a float
    // would be read on a scale from 0 to 1.
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Colours::bodyA.withAlpha ((juce::uint8) 0x4c));
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::transparentBlack);
    keyboard.setColour (juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, Colours::panel);
    addAndMakeVisible (keyboard);

    // A click on anything but the keyboard leaves the computer keys where they are.
    setMouseClickGrabsKeyboardFocus (false);
    keyFocus.leaveFocusToKeyboard();

    refreshPresetBox();
    // This is the first binding of the shape, scan and octave controls and of the eight body
    // knobs, so it has to come before the panel is used.
    selectBody (0);
    showTab (0);
    // Twenty ticks a second, started once the controls are bound and a page is showing.
    startTimer (50);
}

Panel::~Panel()
{
    // Stopped first, so that no tick can reach a panel that is being taken apart.
    stopTimer();
    endDrags (*this);
    // The keyboard's base destructor cannot release what it holds any more:
    // let go of its notes here so that closing the editor leaves none hanging.
    keyboard.focusLost (juce::Component::focusChangedDirectly);
    // The look is destroyed with the members, before the component base class, so the base must
    // not still refer to it by then.
    setLookAndFeel (nullptr);
}

juce::Colour Panel::bodyColour (int body)
{
    return body == 0 ? Colours::bodyA : body == 1 ? Colours::bodyB : Colours::bodyC;
}

void Panel::addButtonAttachment (const juce::String& id, juce::Button& button)
{
    // The panel keeps these attachments for its whole life. Their vector is declared after the
    // buttons in the class, so they are destroyed first and can still detach from them.
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, button));
}

void Panel::selectBody (int body)
{
    selectedBody = body;
    // The stage keeps its own copy of the selection, which has to change together with the
    // panel's.
    stage.selected = body;

    const auto colour = bodyColour (body);
    // The index is limited so that it cannot run past the prefix table: a body of 5 reads entry 2,
    // in line with bodyColour, which counts it as C.
    const juce::String prefix (bodyPrefixes[juce::jlimit (0, 2, body)]);

    shapeSelector.bind (prefix + "topology");
    scanSelector.bind (prefix + "path");
    octaveStepper.bind (prefix + "octave");

    Knob* knobs[] { &tensionKnob, &weightKnob, &sustainKnob, &springKnob, &nonlinearKnob, &hidampKnob, &hardnessKnob, &sizeKnob };
    static_assert (std::size (knobs) == std::size (bodySuffixes));
    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        knobs[i]->bind (prefix + bodySuffixes[i]);
        // The colour lives in a property, and changing that does not trigger a redraw, hence the
        // explicit repaint.
        setAccentProperty (knobs[i]->slider, colour);
        knobs[i]->slider.repaint();
    }

    setAccentProperty (materialSlider, colour);
    // Sent silently because materialChanged would take the new value for the user's own move if
    // the slider had keyboard focus, and would write the value, rounded to the slider's 0.01
    // steps, back to the body.
    materialSlider.setValue (processor.getMaterial (body), juce::dontSendNotification);

    // The selection may have come from the stage, in which case the selector has not noticed it;
    // refresh brings its buttons into line.
    bodySelector.refresh();

    repaint();
}

void Panel::showTab (int tab)
{
    currentTab = tab;
    for (int i = 0; i < (int) std::size (pages); ++i)
    {
        pages[i].setVisible (i == tab);
        // No notification, because a notified toggle counts as a click and would call showTab
        // again through onClick.
        tabs[i]->setToggleState (i == tab, juce::dontSendNotification);
    }
    repaint();
}

void Panel::materialChanged()
{
    // Only the user's own moves reach the processor; the program's own settings
    // of the slider send no notification.
    const bool dragging = materialSlider.isMouseButtonDown (false);
    // A move counts as the user's if the mouse button is held on the slider, if the arrow keys are
    // stepping it, or if it has keyboard focus. The value goes to the body selected at that
    // moment.
    if (dragging || keySteppedSlider == &materialSlider || materialSlider.hasKeyboardFocus (false))
        processor.setMaterial (selectedBody, (float) materialSlider.getValue());
}

float Panel::raw (const char* id) const
{
    // The value is in the parameter's own units, not normalised. An id the state does not know
    // gives a null pointer and reads as 0, so a mistyped id shows up as a constant zero and not as
    // a crash.
    if (auto* value = state.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

} // namespace Dorrik::UI
