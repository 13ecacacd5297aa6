// A speech detector of speech's own features: speech-band energy that moves at the rate of syllables.
#pragma once

#include <span>
#include <vector>

#include "sync/CueTrack.h"

/// How speech-like each 10 ms frame of 16 kHz mono samples is, before the film's own levels are known: the energy of
/// 300 to 3400 Hz, its changes at 3 to 8 Hz (syllables) measured over a third of a second, gated by the energy's height
/// above the quietest frames. Frame i covers samples 160 i to 160 i + 159; the last partial frame counts as a frame.
std::vector<float> SpeechFeatures(std::span<const float> samples);

/// The features of a whole film as a track of 0 to 1, normalised by the film's own levels: its quietest fifth goes to
/// 0, its loudest tenth to 1.
TTrack SpeechTrack(std::vector<float> features);
