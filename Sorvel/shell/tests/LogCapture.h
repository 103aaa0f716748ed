#pragma once
// The texts one logger wrote into a captured log.

#include "testing/CapturedLog.h"

#include <QStringList>

namespace sorvel::shell::testing {

inline QStringList logTexts(const sorvel::testing::CapturedLog& log, const std::string& logger)
{
    QStringList out;
    for (const auto& line : log.lines())
        if (line.logger == logger)
            out << QString::fromStdString(line.text);
    return out;
}

} // namespace sorvel::shell::testing
