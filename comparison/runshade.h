#pragma once
// The colour of an added file's line next to its vector's own colour.

#include <QColor>

// How far apart two colours look: the distance in CIE L*a*b* (1976, D65 white). About 2 is
// the smallest step a reader notices; lines more than 20 apart are told apart at a glance.
double ColourDistance(const QColor& a, const QColor& b);

// The k-th added file's shade of colour (k from 0) on background: the colour's lightness moved
// by a clear step, to the side where the line stays readable on the background (else the side
// that differs more). Later files take lightness levels of their own further out, alternating
// sides, readable ones first.
QColor AddedRunShade(const QColor& colour, const QColor& background, int run);
