#pragma once

#include <QString>

// A figure as the probes hand it out: at most six significant digits, no
// trailing zeros.
inline QString sixDigits(double value)
{
    return QString::number(value, 'g', 6);
}
