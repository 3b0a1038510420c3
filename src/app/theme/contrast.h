#pragma once

namespace kelvra::contrast {

// The contrast ratio (1..21) of two tones, after clamping them to 0..100.
double ratioOfTones(double toneA, double toneB);
// The tone lighter than the given one that reaches the ratio, or -1 when none does.
double lighter(double tone, double ratio);
// The tone darker than the given one that reaches the ratio, or -1 when none does.
double darker(double tone, double ratio);
// As lighter(), but 100 when no tone reaches the ratio.
double lighterUnsafe(double tone, double ratio);
// As darker(), but 0 when no tone reaches the ratio.
double darkerUnsafe(double tone, double ratio);

} // namespace kelvra::contrast
