/*
 * Draws a QLabel caption rotated by a whole number of degrees, with an optional one-pixel shadow
 * copy and an optional filled background. Each setter stores its value and repaints only when the
 * value actually changes. paintEvent asks puntoInicio for the origin of the rotated text, which
 * picks a formula by the angle's quadrant, the horizontal alignment and the vertical layout. It
 * then draws the caption once, twice or, when disabled, as an engraved pair around that origin
 * with the painter rotated.
 */
#include "waybill/ui/tanglelabel.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

namespace tolvex
{

namespace
{

// Nearest integer, halves to the even neighbour.
int redondear(double v)
{
    // Ties go to the even neighbour on either side of zero: 2.5 gives 2, 3.5 gives 4, and -2.5
    // floors to -3 with fmod -1, so it gives -2.
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5)
        return int(f) + 1;
    if (diff < 0.5)
        return int(f);
    return (std::fmod(f, 2.0) == 0.0) ? int(f) : int(f) + 1;
}

} // namespace

TAngleLabel::TAngleLabel(QWidget *parent) : TAngleLabel(QString(), parent) {}

TAngleLabel::TAngleLabel(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    // Taken from the palette once, here; a later palette change does not alter a colour already
    // stored.
    shadowColor_ = palette().color(QPalette::HighlightedText);
    QFont f = font();
    // Only the family changes; the size and weight inherited from the parent font stay.
    f.setFamily(QStringLiteral("Arial"));
    setFont(f);
    setTextFormat(Qt::PlainText);
}

void TAngleLabel::setAngle(int degrees)
{
    // Out-of-range values are not wrapped: 360 and -90 are both stored as 0.
    if (degrees < 0 || degrees > 359)
        degrees = 0;
    if (degrees != angle_) {
        angle_ = degrees;
        update();
    }
}

void TAngleLabel::setLabelStyle(TStyleLabel s)
{
    if (s != style_) {
        style_ = s;
        update();
    }
}

void TAngleLabel::setShadowColor(const QColor &c)
{
    if (c != shadowColor_) {
        shadowColor_ = c;
        update();
    }
}

void TAngleLabel::setTextAlignment(TAlignment a)
{
    if (a != alignment_) {
        alignment_ = a;
        update();
    }
}

void TAngleLabel::setTextLayout(TTextLayout l)
{
    if (l != layout_) {
        layout_ = l;
        update();
    }
}

void TAngleLabel::setTransparent(bool t)
{
    if (t != transparent_) {
        transparent_ = t;
        update();
    }
}

QPoint TAngleLabel::puntoInicio(int a, TAlignment alignment, TTextLayout layout, int tw, int th, int w, int h)
{
    // Example, 90 degrees, left-justified, bottom layout, tw 50, th 12, w 20, h 80: c rounds away
    // so twc and thc are 0, tws is 50 and ths is 12, giving x 0 and y 80, so the text runs upward
    // from the bottom-left corner.
    const double rad = a * M_PI / 180.0;
    const double c = std::cos(rad);
    const double s = std::sin(rad);
    const int twc = redondear(tw * c), tws = redondear(tw * s);
    const int thc = redondear(th * c), ths = redondear(th * s);

    int x = 0;
    switch (alignment) {
    case taLeftJustify:
        if (a <= 90)
            x = 0;
        else if (a <= 180)
            x = -twc;
        else if (a <= 270)
            x = -twc - ths;
        else
            x = -ths;
        // Left-justified starts are capped at the control's width; right-justified ones (below)
        // are kept from going negative.
        if (x > w)
            x = w;
        break;
    case taRightJustify:
        if (a <= 90)
            x = w - twc - ths;
        else if (a <= 180)
            x = w - ths;
        else if (a <= 270)
            x = w;
        else
            x = w - twc;
        if (x < 0)
            x = 0;
        break;
    case taCenter:
        // Centres the rotated box's midpoint: at 0 degrees this is w/2 - tw/2, as the th term
        // vanishes with the sine.
        x = w / 2 - redondear(c * tw / 2) - redondear(th / 2.0 * s);
        break;
    }

    int y = 0;
    switch (layout) {
    case tlTop:
        if (a <= 90)
            y = tws;
        else if (a <= 180)
            y = tws - thc;
        else if (a <= 270)
            y = -thc;
        else
            y = 0;
        if (y > h)
            y = h;
        break;
    case tlBottom:
        if (a <= 90)
            y = h - thc;
        else if (a <= 180)
            y = h;
        else if (a <= 270)
            y = h + tws;
        else
            y = tws + h - thc;
        if (y < 0)
            y = 0;
        break;
    case tlCenter:
        // At 0 degrees this reduces to h/2 - th/2, since the tw term vanishes with the sine.
        y = redondear(s * tw / 2) + h / 2 - redondear(th / 2.0 * c);
        break;
    }
    return {x, y};
}

QPoint TAngleLabel::puntoInicio() const
{
    const QFontMetrics fm(font());
    // Measures the current caption in the control's own font, with the control's current size as
    // the box.
    return puntoInicio(angle_, alignment_, layout_, fm.horizontalAdvance(text()), fm.height(), width(), height());
}

void TAngleLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // When transparent, nothing is filled and whatever was painted beneath shows through.
    if (!transparent_)
        p.fillRect(rect(), palette().color(backgroundRole()));

    const QFontMetrics fm(font());
    const QPoint o = puntoInicio();
    p.setFont(font());
    // The caption is plain text: an ampersand is drawn as it is.
    const auto copia = [&](QPoint at, const QColor &color) {
        p.save();
        p.setPen(color);
        p.translate(at);
        p.rotate(-angle_);
        p.drawText(0, fm.ascent(), text());
        p.restore();
    };
    // A disabled label ignores the style and shadow colour: a light copy one pixel down-right
    // under a dark one gives the engraved look.
    if (!isEnabled()) {
        copia(o + QPoint(1, 1), palette().color(QPalette::Light));
        copia(o, palette().color(QPalette::Dark));
        return;
    }
    // Raised puts the shadow up-left, lowered down-right; slNormal draws only the caption.
    if (style_ == slRaised)
        copia(o - QPoint(1, 1), shadowColor_);
    else if (style_ == slLowered)
        copia(o + QPoint(1, 1), shadowColor_);
    copia(o, palette().color(foregroundRole()));
}

} // namespace tolvex
