/*
 * Gives the editor's drawing code named constants for backgrounds, text, lines and accents. The
 * values are ARGB, so the leading ff is the opacity; being inline, each constant is one object
 * shared by all files that include it.
 */
#pragma once

// The editor's one dark palette. Every colour is opaque.

#include <juce_graphics/juce_graphics.h>

namespace Dorrik::UI::Colours
{

inline const juce::Colour page    { 0xff0b0f13 };
inline const juce::Colour chassis { 0xff131920 };
inline const juce::Colour panel   { 0xff19212a };
inline const juce::Colour well    { 0xff0e1419 };
inline const juce::Colour ink     { 0xffe7ecf1 };
inline const juce::Colour muted   { 0xff8a97a5 };
inline const juce::Colour line    { 0xff29343f };
inline const juce::Colour bodyA   { 0xffee8d4f };
inline const juce::Colour bodyB   { 0xff62b6e8 };
inline const juce::Colour bodyC   { 0xffa990ff };
inline const juce::Colour hit     { 0xfffff3c4 };
inline const juce::Colour fx      { 0xff6fd3a8 };
inline const juce::Colour mod     { 0xffe8c547 };

} // namespace Dorrik::UI::Colours
