#pragma once
// A time as lines and help texts say it: "1 s", "2.5 s", to a tenth of a second.

#include <QString>
#include <chrono>
#include <algorithm>
#include <cmath>

inline QString seconds_text(std::chrono::steady_clock::duration duration)
{
    const double seconds = std::round(std::chrono::duration<double>(duration).count() * 10) / 10;
    return QString::number(seconds) + QStringLiteral(" s");
}

// A length of time as a clock shows it: "0:07.3", "12:34.5", "1:02:03.4".
inline QString clock_text(std::chrono::steady_clock::duration duration)
{
    const long long tenths = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() / 100);
    const long long seconds = tenths / 10;
    const QString rest = QStringLiteral("%1.%2").arg(seconds % 60, 2, 10, QLatin1Char('0')).arg(tenths % 10);
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')) + rest;
    return QStringLiteral("%1:").arg(seconds / 60) + rest;
}
