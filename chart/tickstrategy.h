#pragma once
// The ticks of a linear axis and their label texts, as a paint picks them: the smallest nice
// step whose labels keep clear of one another (the widest label and two characters apart on
// a horizontal axis, two text lines on a vertical one), then at least two labels when they
// fit. The labels are written through the axis' number format, or with SI prefixes
// (engineering). A logarithmic axis picks its own (TLogTicks, chart/ticks.h). Free of
// painting: the texts are measured through the request.

#include "chart/scalemap.h"

#include <QString>

#include <functional>
#include <vector>

// The ticks of one axis in one paint: values, their pixels and label texts.
struct TAxisLabels {
    std::vector<double> Values;
    std::vector<int> Pixels;
    std::vector<QString> Texts;
    double Step{0.0};
    std::vector<double> Minor;  // unlabelled ticks of a logarithmic axis
};

struct TTickRequest {
    double Minimum{};
    double Maximum{};
    double LengthPixels{};
    bool Horizontal{};
    bool Engineering{};  // SI-prefixed labels, else through Format
    QString Format;      // the axis' number format
    TScaleMap Map;       // values to pixels
    double LineHeight{};  // of the labels' font
    double AverageCharWidth{};
    std::function<double(const QString&)> Width;  // a label's advance in the labels' font
};

// values is scratch room kept between paints.
void PickLinearTicks(const TTickRequest& request, std::vector<double>& values, TAxisLabels& out);
