#pragma once

#include <QString>

#include <cmath>

// A figure as the probes hand it out: at most six significant digits, no
// trailing zeros.
inline QString sixDigits(double value)
{
    return QString::number(value, 'g', 6);
}

// A size or share read from a tool's text. Qt's conversions give NaN,
// infinity or a negative figure for texts such as "nan", "inf", "1e400" or
// "-5"; none of them is a size, so like a text that is no number it counts as 0.
inline double sizeFigure(double value)
{
    return std::isfinite(value) && value >= 0 ? value : 0;
}
