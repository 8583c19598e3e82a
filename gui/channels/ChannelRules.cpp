#include "channels/ChannelRules.h"

#include <algorithm>

#include <QCoreApplication>

namespace ChannelRules {

double referenceOffset(double offset, double valueK, double valueRef)
{
    return offset - (valueK - valueRef);
}

void reoffsetSeries(QVector<QPointF> &series, double applied, double offset)
{
    for (QPointF &point : series) {
        if (!isNotMeasuredMarker(point.y()))
            point.setY(point.y() - applied + offset);
    }
}

BoxLimits lowerBoxLimits(double measMin, double upper)
{
    return {measMin, upper - 1.0};
}

BoxLimits upperBoxLimits(double lower, double measMax)
{
    return {lower + 1.0, measMax};
}

QString thermistorRejectedText(ThermistorParameter parameter)
{
    const char *name = parameter == ThermistorParameter::R0   ? "R0"
                       : parameter == ThermistorParameter::T0 ? "T0"
                                                              : "Beta";
    return QCoreApplication::translate("VelmoraGUI",
                                       "With new %1 value the temperature exceeds allowed temperature range\n\n"
                                       "(-273.15 \u00B0C to 999.00 \u00B0C).\n\nOld %1 value will be used.\n")
        .arg(QLatin1String(name));
}

bool isNameCharacter(QChar c)
{
    const ushort u = c.unicode();
    // Control characters (C0, DEL, C1) would break the line of the name in a file.
    return u >= 0x20 && u <= 0xFF && !(u >= 0x7F && u <= 0x9F);
}

bool isAcceptedName(const QString &name)
{
    return std::all_of(name.begin(), name.end(), isNameCharacter);
}

QString withoutRefusedCharacters(const QString &name)
{
    QString kept;
    for (QChar c : name) {
        if (isNameCharacter(c))
            kept.append(c);
    }
    return kept;
}

QString nameCharacterHint()
{
    return QCoreApplication::translate("SetupPanel",
                                       "Names can hold Latin-1 characters only (letters, digits and signs of "
                                       "Western European languages), as the data and configuration files do.");
}

} // namespace ChannelRules
