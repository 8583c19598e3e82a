#pragma once

#include <QDateTime>
#include <QString>

#include <qwt_scale_draw.h>

// Bottom-axis scale drawer of the graphs: labels the seconds since the measurement
// start in the chosen format (see TimeAxisFormat).
class QwtTimeScaleDraw : public QwtScaleDraw
{
public:
    explicit QwtTimeScaleDraw(const QString &format);
    ~QwtTimeScaleDraw() override;

    // A new format or base drops the cached labels, so that the axis shows it at the
    // next layout.
    void setFormat(const QString &format);
    void setBaseDateTime(const QDate &date, const QTime &time);
    void setTimestampMode(bool on);

    QString format() const { return m_format; }
    QDateTime baseDateTime() const { return m_baseDateTime; }
    bool timestampMode() const { return m_timestampMode; }

    QwtText label(double v) const override;

private:
    QString m_format;
    QDateTime m_baseDateTime;
    bool m_timestampMode = false;
};
