/*
 * Creates a new editor bound to this processor; the caller owns it.
 */
#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* DorrikProcessor::createEditor()
{
    return new DorrikEditor (*this);
}
