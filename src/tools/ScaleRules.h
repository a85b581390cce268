#pragma once
// The numbers of the scale tool: the width and height kept in the photo's proportion, the
// reduction factor typed as whole part and fraction digits, and the size limits.
#include <QSize>
#include <QString>

#include <optional>

namespace umbravue::tools {

// Typed sizes are accepted from 10 to 99999 pixels a side; the preview and the photos of a
// factor run are passed up to 100000.
inline constexpr int MinScaledSide = 10;
inline constexpr int MaxTypedSide = 99999;
inline constexpr int MaxPreviewSide = 100000;

// To the nearest whole number, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
long long roundHalfEven(double value);

// The photo's width over its height; nothing for a photo whose size is unknown (0 x 0).
std::optional<double> aspectRatio(QSize photo);

// The other field of a proportional pair, from the text of the field being typed in (its
// first 10 characters): empty text gives empty, a text that is no whole number gives nothing.
std::optional<QString> heightForWidth(const QString& widthText, double ratio);
std::optional<QString> widthForHeight(const QString& heightText, double ratio);

enum class SizeCheck { Fits, TooSmall, TooLarge };

// Below 10 on a side is too small, above `maximum` too large; too small is said first.
SizeCheck checkSize(long long width, long long height, long long maximum);

// The factor from the two fields: the whole part, a decimal point and the fraction digits;
// an empty whole part counts as 0. Both fields empty reads as zero.
struct Factor {
    enum class Kind { Zero, NotANumber, Number };
    Kind kind = Kind::Zero;
    double value = 0.0;
};
Factor readFactor(const QString& whole, const QString& fraction);

// Only the digits 0 to 9 of a text.
QString digitsOnly(const QString& text);

// A size as computed, before the limits are applied: it may be far beyond any picture.
struct ScaledSize {
    long long width = 0;
    long long height = 0;
    QSize toQSize() const { return QSize(int(width), int(height)); }
};

// The size of a photo reduced by factor (above 0), each side rounded.
ScaledSize reducedSize(QSize photo, double factor);

// A whole number typed into a size field; nothing when the text is no whole number.
std::optional<long long> wholeNumber(const QString& text);

}  // namespace umbravue::tools
