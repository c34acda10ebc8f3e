#pragma once

#include "CaptureSettings.h"
#include "LibraryPalette.h"

// The two tones of each accent choice: the accent tone for text, icons,
// strokes and selection tints, and the control tone for prominent button
// fills and the window tint. Every choice has both.
const AdaptiveColor &accentColors(AccentChoice choice);
const AdaptiveColor &accentControlColors(AccentChoice choice);
