#include "NumberFormat.h"

#include <QLocale>

#include <charconv>

std::string formatGStd(double value)
{
    char buffer[64];
    // to_chars is specified as printf in the C locale, so LC_NUMERIC cannot change it.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

QString formatG(double value)
{
    return QString::fromStdString(formatGStd(value));
}

QString formatShown(double value, char format, int precision)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, format, precision);
}
