#pragma once
// A time as lines and help texts say it: "1 s", "2.5 s", to a tenth of a second.

#include <QString>
#include <chrono>
#include <cmath>

inline QString seconds_text(std::chrono::steady_clock::duration duration)
{
    const double seconds = std::round(std::chrono::duration<double>(duration).count() * 10) / 10;
    return QString::number(seconds) + QStringLiteral(" s");
}
