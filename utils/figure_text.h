#pragma once

#include <QString>

#include <cmath>

// A figure as the probes hand it out: at most six significant digits, no
// trailing zeros.
inline QString sixDigits(double value)
{
    return QString::number(value, 'g', 6);
}

// A size or share read from a tool's text. Qt reads "nan", "inf", "1e400" and
// "-5" as numbers, but none of them is a size: like a text that is no number,
// such a figure counts as 0.
inline double sizeFigure(double value)
{
    return std::isfinite(value) && value >= 0 ? value : 0;
}
