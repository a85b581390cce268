/*
 * Turns typed text and photo sizes into numbers for the scale tool, keeping no state. Typed text
 * passes through wholeNumber() or readFactor(), which refuse what they cannot read; computed sides
 * pass through roundedSide(), which caps them before the cast to an integer. Limits are not
 * applied on the way, so checkSize() has to judge a ScaledSize before toQSize() narrows it to int.
 */
#include "tools/ScaleRules.h"

#include <cmath>

namespace umbravue::tools {

namespace {

// Far beyond every limit, and still exact in a double and a long long.
constexpr double Beyond = 1e15;

long long roundedSide(double value)
{
    // Written as a negation so that NaN is capped too. A 4000 pixel side at factor 1e-14 would be
    // 4e17 and comes out as 1e15.
    if (!(value < Beyond)) return static_cast<long long>(Beyond);
    return roundHalfEven(value);
}

std::optional<QString> proportional(const QString& typed, double factor)
{
    const QString text = typed.left(10);
    if (text.isEmpty()) return QString();
    const std::optional<long long> value = wholeNumber(text);
    if (!value) return std::nullopt;
    return QString::number(roundedSide(double(*value) * factor));
}

}  // namespace

long long roundHalfEven(double value)
{
    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    return static_cast<long long>(std::nearbyint(value));
}

std::optional<double> aspectRatio(QSize photo)
{
    // Also keeps a ratio of zero away from heightForWidth(), which divides by it.
    if (photo.width() <= 0 || photo.height() <= 0) return std::nullopt;
    return double(photo.width()) / double(photo.height());
}

std::optional<long long> wholeNumber(const QString& text)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok);
    // toLongLong() ignores spaces around the number, so the comparison is what refuses " 12". A
    // sign is accepted: "-5" gives -5, which checkSize() finds too small.
    if (!ok || text.trimmed() != text) return std::nullopt;
    return value;
}

std::optional<QString> heightForWidth(const QString& widthText, double ratio)
{
    // At ratio 1.5 a width of "300" gives "200".
    return proportional(widthText, 1.0 / ratio);
}

std::optional<QString> widthForHeight(const QString& heightText, double ratio)
{
    return proportional(heightText, ratio);
}

SizeCheck checkSize(long long width, long long height, long long maximum)
{
    if (width < MinScaledSide || height < MinScaledSide) return SizeCheck::TooSmall;
    if (width > maximum || height > maximum) return SizeCheck::TooLarge;
    return SizeCheck::Fits;
}

QString digitsOnly(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits;
}

Factor readFactor(const QString& whole, const QString& fraction)
{
    if (whole.isEmpty() && fraction.isEmpty()) return {};
    if (digitsOnly(whole) != whole || digitsOnly(fraction) != fraction)
        return {Factor::Kind::NotANumber, 0.0};
    const QString number = (whole.isEmpty() ? QStringLiteral("0") : whole) +
                           (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    const double value = number.toDouble();
    // Catches "0" with "00" as well, so a Number is never zero and reducedSize() can divide by it.
    if (value == 0.0) return {};
    return {Factor::Kind::Number, value};
}

ScaledSize reducedSize(QSize photo, double factor)
{
    return {roundedSide(photo.width() / factor), roundedSide(photo.height() / factor)};
}

}  // namespace umbravue::tools
